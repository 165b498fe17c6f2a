#include "editor/edit_buffer.hpp"

#include <algorithm>
#include <utility>

#include "text/grapheme.hpp"
#include "text/utf8.hpp"
#include "text/white_space.hpp"

namespace ccommit {

EditBuffer::EditBuffer(std::string text, std::size_t cursor)
    : text_(std::move(text)),
      cursor_(GraphemeStartAtOrBefore(text_, std::min(cursor, text_.size()))) {}

EditBuffer::Applied EditBuffer::Apply(KeyAction action, std::string_view bytes) {
  switch (action) {
    case KeyAction::kInsert: return {Outcome::kEditing, Insert(bytes)};
    case KeyAction::kEnter: return {Outcome::kEnter, {false, cursor_}};
    case KeyAction::kEndOrEraseAt:
      if (text_.empty()) return {Outcome::kEndOfInput, {false, cursor_}};
      return {Outcome::kEditing, EraseAt()};
    case KeyAction::kEraseBefore: return {Outcome::kEditing, EraseBefore()};
    case KeyAction::kEraseAt: return {Outcome::kEditing, EraseAt()};
    case KeyAction::kEraseToStart: return {Outcome::kEditing, EraseToStart()};
    case KeyAction::kEraseToEnd: return {Outcome::kEditing, EraseToEnd()};
    case KeyAction::kEraseWordBefore: return {Outcome::kEditing, EraseWordBefore()};
    case KeyAction::kLeft: return {Outcome::kEditing, MoveLeft()};
    case KeyAction::kRight: return {Outcome::kEditing, MoveRight()};
    case KeyAction::kHome: return {Outcome::kEditing, MoveHome()};
    case KeyAction::kEnd: return {Outcome::kEditing, MoveEnd()};
    case KeyAction::kRedraw: return {Outcome::kRedraw, {false, cursor_}};
    case KeyAction::kIgnore:
    case KeyAction::kNeedMore: break;
  }
  return {Outcome::kEditing, {false, cursor_}};
}

EditBuffer::Change EditBuffer::Insert(std::string_view bytes) {
  if (bytes.empty()) return {false, cursor_};
  const std::size_t before = PreviousGraphemeStart(text_, cursor_);
  if (cursor_ == text_.size()) {
    text_.append(bytes);
    cursor_ = text_.size();
  } else {
    // As if typed character by character, so that the bytes give the same
    // answer however they are split into reads between characters: after
    // each, the cursor goes on to the end of the character it is in, and
    // what it passed (marks that a base typed before them took) stays
    // before what comes next. A whole character goes in whole, so that a
    // stray continuation byte after the cursor stays a byte of its own; a
    // byte that is not part of a character goes in alone, and may complete
    // one with the bytes after it.
    const std::string rest = text_.substr(cursor_);
    text_.resize(cursor_);
    std::size_t taken = 0;  // bytes of `rest` now before the cursor
    for (std::size_t i = 0; i < bytes.size();) {
      const std::size_t length = std::max<std::size_t>(DecodeUtf8(bytes.substr(i)).length, 1);
      text_.append(bytes, i, length);
      i += length;
      if (taken == rest.size()) continue;
      const std::size_t joined = BytesJoinedAcross(text_, std::string_view(rest).substr(taken));
      text_.append(rest, taken, joined);
      taken += joined;
    }
    cursor_ = text_.size();
    text_.append(rest, taken);
  }
  // A character that changes shape with what is added (a base that gets a
  // combining mark, a black flag and tags that get their cancel tag) is
  // drawn again from its start.
  return {true, GraphemeStartAtOrBefore(text_, before)};
}

EditBuffer::Change EditBuffer::EraseRange(std::size_t from, std::size_t to) {
  if (from >= to) return {false, cursor_};
  text_.erase(from, to - from);
  // Two characters brought together may join into one (two halves of a
  // flag); the cursor stays on a boundary, before the joined character.
  cursor_ = GraphemeStartAtOrBefore(text_, from);
  return {true, PreviousGraphemeStart(text_, cursor_)};
}

EditBuffer::Change EditBuffer::EraseBefore() {
  return EraseRange(PreviousGraphemeStart(text_, cursor_), cursor_);
}

EditBuffer::Change EditBuffer::EraseAt() {
  return EraseRange(cursor_, cursor_ + NextGrapheme(text_, cursor_).length);
}

EditBuffer::Change EditBuffer::EraseToStart() { return EraseRange(0, cursor_); }

EditBuffer::Change EditBuffer::EraseToEnd() { return EraseRange(cursor_, text_.size()); }

EditBuffer::Change EditBuffer::EraseWordBefore() {
  const std::string_view text = text_;
  // The white space right before the cursor, grapheme by grapheme.
  GraphemeBackWalker back(text, cursor_);
  std::size_t start = cursor_;
  while (start > 0) {
    const std::size_t previous = back.Previous();
    if (!TrimWhiteSpace(text.substr(previous, start - previous)).empty()) break;
    start = previous;
  }
  if (start == 0) return EraseRange(0, cursor_);
  // Then the word: back to the end of the white space before it. Only the
  // places where a white-space character starts are looked at closely, so
  // a long word costs one pass over its bytes.
  for (std::size_t at = back.offset(); at-- > 0;) {
    if (LeadingWhiteSpace(text.substr(at)) == 0) continue;
    if (GraphemeStartAtOrBefore(text, at) != at) continue;
    const std::size_t length = NextGrapheme(text, at).length;
    if (TrimWhiteSpace(text.substr(at, length)).empty()) return EraseRange(at + length, cursor_);
  }
  return EraseRange(0, cursor_);
}

EditBuffer::Change EditBuffer::MoveTo(std::size_t position) {
  cursor_ = position;
  return {false, cursor_};
}

EditBuffer::Change EditBuffer::MoveLeft() { return MoveTo(PreviousGraphemeStart(text_, cursor_)); }

EditBuffer::Change EditBuffer::MoveRight() {
  return MoveTo(cursor_ + NextGrapheme(text_, cursor_).length);
}

EditBuffer::Change EditBuffer::MoveHome() { return MoveTo(0); }

EditBuffer::Change EditBuffer::MoveEnd() { return MoveTo(text_.size()); }

}  // namespace ccommit
