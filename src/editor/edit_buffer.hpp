#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "editor/key_decoder.hpp"

namespace ccommit {

// The answer being typed and the cursor in it. The cursor is a byte offset
// that always stands on a character boundary (see text/grapheme.hpp): every
// move and every erase goes by whole user-perceived characters, while the
// bytes themselves, invalid UTF-8 and controls included, are kept exactly as
// they were inserted.
class EditBuffer {
 public:
  // What an edit did: whether the text changed, and the first byte offset
  // from which what is shown may differ.
  struct Change {
    bool text_changed = false;
    std::size_t from = 0;
  };

  // What a key asks of the editor beyond the edit itself.
  enum class Outcome {
    kEditing,     // go on editing
    kEnter,       // the answer is complete
    kEndOfInput,  // Ctrl-D on an empty line
    kRedraw,      // draw everything again
  };
  struct Applied {
    Outcome outcome = Outcome::kEditing;
    Change change;
  };

  EditBuffer() = default;
  EditBuffer(std::string text, std::size_t cursor);

  const std::string& text() const { return text_; }
  std::size_t cursor() const { return cursor_; }

  // Does what `action` asks; `bytes` are the key's bytes (the text, for
  // kInsert).
  Applied Apply(KeyAction action, std::string_view bytes);

  // Inserts `bytes` at the cursor as if typed one by one, each whole UTF-8
  // character at once and each byte that is not part of one alone: the
  // cursor goes after each, on to the end of the character it then stands
  // in when that joins the text that follows (a base typed before
  // combining marks takes them), and what it passed stays before the next.
  // So the bytes give the same answer and cursor however they are split
  // into calls between characters, and a character typed before a stray
  // continuation byte stays that character. (The key decoder keeps a
  // character cut by a read for the next one.)
  Change Insert(std::string_view bytes);
  Change EraseBefore();   // Backspace
  Change EraseAt();       // Delete
  Change EraseToStart();  // Ctrl-U
  Change EraseToEnd();    // Ctrl-K
  Change EraseWordBefore();  // Ctrl-W: white space, then the word before it
  Change MoveLeft();
  Change MoveRight();
  Change MoveHome();
  Change MoveEnd();

 private:
  Change EraseRange(std::size_t from, std::size_t to);
  Change MoveTo(std::size_t position);

  std::string text_;
  std::size_t cursor_ = 0;
};

}  // namespace ccommit
