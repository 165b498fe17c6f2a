#include "editor/screen_painter.hpp"

#include <algorithm>
#include <utility>

namespace ccommit {
namespace {

constexpr std::string_view kClearToEndOfLine = "\x1b[K";
constexpr std::string_view kClearToEndOfScreen = "\x1b[J";
constexpr std::string_view kClearLine = "\x1b[2K";
constexpr std::string_view kClearScreen = "\x1b[H\x1b[2J";
constexpr std::string_view kReverseVideo = "\x1b[7m";
constexpr std::string_view kNormalVideo = "\x1b[27m";
constexpr std::string_view kScrollDown = "\x1bM";  // reverse index, on the top row

// Rows that moved sideways by up to this many cells are moved by the
// terminal (inserting or deleting cells) rather than written again.
constexpr std::size_t kLargestShift = 16;

// A control sequence with a count: ESC [ n x, the count left out when 1.
void AppendSequence(std::string& out, std::size_t n, char final_byte) {
  out += "\x1b[";
  if (n != 1) out += std::to_string(n);
  out += final_byte;
}

void AppendMove(std::string& out, std::size_t n, char direction) {
  if (n > 0) AppendSequence(out, n, direction);
}

}  // namespace

ScreenPainter::ScreenPainter(std::string_view prompt, std::size_t width, std::size_t height,
                             const TerminalWidths& widths)
    : layout_(prompt, width, widths), width_(layout_.width()), height_(std::max<std::size_t>(height, 1)) {
  const ScreenPoint end = layout_.prompt_end();
  const bool pending = end.column == 0 && end.row > 0;
  const std::size_t last_row = pending ? end.row - 1 : end.row;
  top_ = last_row >= height_ ? last_row - (height_ - 1) : 0;
  cursor_ = {last_row - top_, pending ? width_ - 1 : end.column, pending};
  region_rows_ = cursor_.row + 1;
  // What the caller wrote is the prompt as it is laid out here.
  Frame frame = ComposeFrame(layout_, "", top_, region_rows_);
  shown_ = std::move(frame.rows);
}

void ScreenPainter::Note(const EditBuffer::Change& change) {
  if (!change.text_changed) return;
  layout_.Invalidate(change.from);
  earliest_change_ = changed_ ? std::min(earliest_change_, change.from) : change.from;
  changed_ = true;
}

std::string ScreenPainter::Paint(const EditBuffer& buffer) {
  std::string out;
  Refresh(out, buffer);
  return out;
}

bool ScreenPainter::PlaceWindow(ScreenPoint cursor) {
  if (cursor.row < top_) {
    // On the answer's first row, the prompt is shown with it when it fits.
    const std::size_t first_row = layout_.prompt_end().row;
    top_ = cursor.row <= first_row && first_row < height_ ? 0 : cursor.row;
    return true;
  }
  if (cursor.row > bottom()) {
    top_ = cursor.row - (height_ - 1);
    return true;
  }
  return false;
}

void ScreenPainter::ScrollWindow(std::string& out, std::string_view answer, std::size_t old_top) {
  // Scrolling needs the region to be the whole screen; otherwise the rows
  // are compared and written as they are.
  if (region_rows_ < height_ || old_top == top_) return;
  if (top_ > old_top && top_ - old_top < height_) {
    // Rows that are in the history already, or that would follow it with a
    // gap, are not scrolled into it again: the rows are written instead.
    if (old_top != kept_above_) return;
    const std::size_t k = top_ - old_top;
    // What leaves the screen stays in the history: show it as it stands.
    const Frame leaving = ComposeFrame(layout_, answer, old_top, k);
    for (std::size_t row = 0; row < k; ++row) UpdateRow(out, row, leaving.rows[row]);
    kept_above_ = top_;
    MoveTo(out, height_ - 1, 0);
    for (std::size_t i = 0; i < k; ++i) out += "\n";  // at the bottom: scrolls up
    cursor_.column = 0;
    shown_.erase(shown_.begin(), shown_.begin() + static_cast<std::ptrdiff_t>(k));
    shown_.resize(height_, FrameRow(width_));
  } else if (top_ < old_top && old_top - top_ < height_) {
    const std::size_t k = old_top - top_;
    MoveTo(out, 0, 0);
    for (std::size_t i = 0; i < k; ++i) out += kScrollDown;
    shown_.insert(shown_.begin(), k, FrameRow(width_));
    shown_.resize(height_);
  }
}

void ScreenPainter::Refresh(std::string& out, const EditBuffer& buffer) {
  const std::string_view answer = buffer.text();
  if (changed_ && kept_above_ > 0) {
    // A row in the history that the change reaches no longer shows what it
    // holds (the row before the change's is counted in, for a character
    // that a combining mark joins).
    const ScreenPoint at = layout_.PointAt(answer, std::min(earliest_change_, answer.size()));
    kept_above_ = std::min(kept_above_, at.row > 0 ? at.row - 1 : 0);
  }
  const ScreenPoint cursor = layout_.CursorAt(answer, buffer.cursor());
  const std::size_t old_top = top_;
  const bool moved = PlaceWindow(cursor);
  if (moved) ScrollWindow(out, answer, old_top);
  if (moved || changed_) {
    Frame frame = ComposeFrame(layout_, answer, top_, height_);
    if (frame.end && top_ > 0) {
      // Rows of the answer hidden above while the window shows empty rows
      // below: move the window down to the answer's end.
      const ScreenPoint end = *frame.end;
      const std::size_t last_row =
          std::max(cursor.row, end.column == 0 && end.row > 0 ? end.row - 1 : end.row);
      if (last_row < bottom()) {
        const std::size_t before = top_;
        top_ = last_row >= height_ - 1 ? last_row - (height_ - 1) : 0;
        ScrollWindow(out, answer, before);
        frame = ComposeFrame(layout_, answer, top_, height_);
      }
    }
    for (std::size_t row = 0; row < height_; ++row) UpdateRow(out, row, frame.rows[row]);
    changed_ = false;
  }
  // At the start of a row that is not there yet, after a full row: the
  // terminal is made to wrap onto it by a blank written after the full
  // row's end (and erased again), so that no line break splits what it
  // holds as one line, and the cursor shows at the row's start, where the
  // next character goes.
  const std::size_t row = cursor.row - top_;
  const bool after_full_row = cursor.column == 0 && row >= region_rows_ && row > 0 &&
                              row - 1 < shown_.size() && UsedLength(shown_[row - 1]) == width_;
  if (after_full_row && ContinueOnto(out, row)) {
    out += " \r";
    out += kClearToEndOfLine;
    cursor_ = {row, 0, false};
    GrowRegion(row + 1);
  } else {
    MoveTo(out, row, cursor.column);
  }
}

bool ScreenPainter::ContinueOnto(std::string& out, std::size_t row) {
  if (IsAt(row, 0)) return true;
  if (row == 0 || row - 1 >= shown_.size()) return false;
  const FrameRow& above = shown_[row - 1];
  const std::size_t used = UsedLength(above);
  if (used == 0) return false;
  if (used < width_) {
    MoveTo(out, row - 1, used);
    out += kClearToEndOfLine;  // what a wide character that did not fit leaves
    return true;
  }
  // Writing the full row's last character again leaves the cursor at its end.
  std::size_t last = width_ - 1;
  while (last > 0 && above[last].continuation) --last;
  MoveTo(out, row - 1, last);
  const FrameRow cells = above;
  WriteCells(out, row - 1, cells, last, width_);
  return true;
}

void ScreenPainter::UpdateRow(std::string& out, std::size_t row, const FrameRow& next) {
  const FrameRow empty(width_);
  const FrameRow& old = row < shown_.size() ? shown_[row] : empty;
  if (old == next) return;
  const std::size_t next_length = UsedLength(next);
  const std::size_t old_length = UsedLength(old);
  if (row >= region_rows_ && next_length == 0) return;  // nothing was or is there

  std::size_t first = 0;  // the first cell that differs, at a character's start
  while (first < width_ && old[first] == next[first]) ++first;
  while (first > 0 && (next[first].continuation || old[first].continuation)) --first;

  // Bytes to write cells [from, to) of the new row.
  const auto bytes = [&next](std::size_t from, std::size_t to) {
    std::size_t total = 0;
    for (std::size_t c = from; c < to; ++c) total += next[c].continuation ? 0 : std::max<std::size_t>(next[c].text.size(), 1);
    return total;
  };
  constexpr std::size_t kSequence = 6;  // a control sequence and a move, about
  std::size_t best_cost = bytes(first, next_length) + (old_length > next_length ? kSequence : 0);
  char best_kind = 0;  // '@' inserts, 'P' deletes cells at the row's start
  std::size_t best_k = 0, best_match = 0;

  // Content that moved sideways by a few cells from the first change on
  // (an insertion or a deletion there or on a row before): the terminal
  // moves it, and only what came in is written. `match` counts the cells
  // that then stand right already.
  const std::size_t at = first;
  if (old_length > at && next_length > at) {
    for (std::size_t k = 1; k <= kLargestShift && at + k < width_; ++k) {
      if (!next[at + k].continuation) {
        std::size_t match = 0;
        while (at + k + match < next_length && next[at + k + match] == old[at + match]) ++match;
        while (match > 0 && at + k + match < width_ && next[at + k + match].continuation) --match;
        const std::size_t cost = kSequence + bytes(at, at + k) + bytes(at + k + match, next_length) +
                                 (old_length + k > next_length ? kSequence : 0);
        if (cost < best_cost) best_cost = cost, best_kind = '@', best_k = k, best_match = match;
      }
      if (!old[at + k].continuation) {
        std::size_t match = 0;
        while (at + match < next_length && at + k + match < width_ &&
               next[at + match] == old[at + k + match])
          ++match;
        while (match > 0 && at + match < width_ && next[at + match].continuation) --match;
        const std::size_t cost = kSequence + bytes(at + match, next_length) +
                                 (old_length > k + next_length ? kSequence : 0);
        if (cost < best_cost) best_cost = cost, best_kind = 'P', best_k = k, best_match = match;
      }
    }
  }

  if (best_kind == '@') {
    MoveTo(out, row, at);
    AppendSequence(out, best_k, '@');
    WriteCells(out, row, next, at, at + best_k);
    if (at + best_k + best_match < next_length)
      WriteCells(out, row, next, at + best_k + best_match, next_length);
    if (next_length < width_ && old_length + best_k > next_length) {
      MoveTo(out, row, next_length);
      out += kClearToEndOfLine;
    }
  } else if (best_kind == 'P') {
    MoveTo(out, row, at);
    AppendSequence(out, best_k, 'P');
    if (at + best_match < next_length) WriteCells(out, row, next, at + best_match, next_length);
    if (next_length < width_ && old_length > best_k + next_length) {
      MoveTo(out, row, next_length);
      out += kClearToEndOfLine;
    }
  } else {
    if (first < next_length) WriteCells(out, row, next, first, next_length);
    if (old_length > std::max(first, next_length)) {
      MoveTo(out, row, std::max(first, next_length));
      out += kClearToEndOfLine;
    }
  }
  GrowRegion(row + 1);
  shown_[row] = next;
}

void ScreenPainter::WriteCells(std::string& out, std::size_t row, const FrameRow& cells,
                               std::size_t from, std::size_t to) {
  bool continued = false;
  if (!IsAt(row, from) && from == 0 && row >= region_rows_ && row > 0 && row - 1 < shown_.size()) {
    // A new row: reached by the terminal's own wrapping from the row above
    // (written up to its end, or to where a wide character did not fit),
    // so that a terminal that wraps anew on a resize keeps them one line.
    const std::size_t used = UsedLength(shown_[row - 1]);
    if (used == width_ || (used > 0 && cells[0].width > width_ - used))
      continued = ContinueOnto(out, row);
  }
  if (!continued && !IsAt(row, from)) {
    const bool gap_above = from == 0 && row == cursor_.row + 1 && !cursor_.pending_wrap &&
                           row - 1 < shown_.size() && cells[0].width > width_ - cursor_.column &&
                           UsedLength(shown_[row - 1]) <= cursor_.column;
    if (gap_above) {
      // A wide character that did not fit on the row above: written on from
      // there, the terminal wraps it itself, and knows the rows as one line.
      out += kClearToEndOfLine;
    } else {
      MoveTo(out, row, from);
    }
  }
  bool reverse = false;
  for (std::size_t c = from; c < to; ++c) {
    const FrameCell& cell = cells[c];
    if (cell.continuation) continue;
    if (cell.escaped != reverse) {
      out += cell.escaped ? kReverseVideo : kNormalVideo;
      reverse = cell.escaped;
    }
    out += cell.text.empty() ? std::string_view(" ") : std::string_view(cell.text);
  }
  if (reverse) out += kNormalVideo;
  GrowRegion(row + 1);
  if (to >= width_) {
    cursor_ = {row, width_ - 1, true};
  } else {
    cursor_ = {row, to, false};
  }
}

void ScreenPainter::GrowRegion(std::size_t rows) {
  region_rows_ = std::max(region_rows_, rows);
  if (shown_.size() < region_rows_) shown_.resize(region_rows_, FrameRow(width_));
}

bool ScreenPainter::IsAt(std::size_t row, std::size_t column) const {
  if (cursor_.pending_wrap) return column == 0 && row == cursor_.row + 1;
  return row == cursor_.row && column == cursor_.column;
}

void ScreenPainter::MoveTo(std::string& out, std::size_t row, std::size_t column) {
  if (cursor_.pending_wrap) {
    out += '\r';
    cursor_.column = 0;
    cursor_.pending_wrap = false;
  }
  if (row < cursor_.row) {
    AppendMove(out, cursor_.row - row, 'A');
  } else if (row > cursor_.row) {
    const std::size_t last = region_rows_ - 1;
    if (row <= last) {
      AppendMove(out, row - cursor_.row, 'B');
    } else {
      // Rows below the region are made by line feeds, which scroll the
      // screen when the region is at its bottom.
      AppendMove(out, last - cursor_.row, 'B');
      for (std::size_t r = last; r < row; ++r) out += "\r\n";
      cursor_.column = 0;
      GrowRegion(row + 1);
    }
  }
  cursor_.row = row;
  if (column != cursor_.column) {
    if (column == 0) {
      out += '\r';
    } else if (column > cursor_.column) {
      AppendMove(out, column - cursor_.column, 'C');
    } else {
      AppendMove(out, cursor_.column - column, 'D');
    }
    cursor_.column = column;
  }
}

std::string ScreenPainter::DrawAll(const EditBuffer& buffer, std::string out) {
  // The cursor is at the start of a row with nothing from there on.
  cursor_ = {};
  region_rows_ = 1;
  shown_.assign(1, FrameRow(width_));
  top_ = 0;
  kept_above_ = 0;
  PlaceWindow(layout_.CursorAt(buffer.text(), buffer.cursor()));
  changed_ = true;
  Refresh(out, buffer);
  return out;
}

std::string ScreenPainter::SetWidths(const EditBuffer& buffer, const TerminalWidths& widths) {
  if (widths == layout_.widths()) return {};
  std::string out;
  if (top_ > 0) {
    out = kClearScreen;
  } else {
    MoveTo(out, 0, 0);
    out += kClearToEndOfScreen;
  }
  layout_ = LineLayout(layout_.prompt(), width_, widths);
  return DrawAll(buffer, std::move(out));
}

std::string ScreenPainter::ClearAndRedraw(const EditBuffer& buffer) {
  return DrawAll(buffer, std::string(kClearScreen));
}

std::string ScreenPainter::RedrawHere(const EditBuffer& buffer, std::size_t width,
                                      std::size_t height) {
  SetSize(width, height);
  std::string out = "\r";
  out += kClearToEndOfScreen;
  return DrawAll(buffer, std::move(out));
}

void ScreenPainter::SetSize(std::size_t width, std::size_t height) {
  if (width != width_) {
    layout_ = LineLayout(layout_.prompt(), width, layout_.widths());
    width_ = layout_.width();
  }
  height_ = std::max<std::size_t>(height, 1);
}

std::string ScreenPainter::Resize(const EditBuffer& buffer, std::size_t width,
                                  std::size_t height, std::optional<ScreenPoint> reported) {
  // A terminal that wraps its rows anew on a resize (as tmux and most
  // terminals do) keeps what was written as one long line together, and
  // its cursor on the same character: it now stands where the new layout
  // puts it (at the end of a full row rather than at the start of the next
  // one, when nothing follows it). Go up to where the prompt starts, clear,
  // and draw everything again.
  LineLayout layout(layout_.prompt(), width, layout_.widths());
  const std::string_view answer = buffer.text();
  const ScreenPoint cursor = layout.CursorAt(answer, buffer.cursor());
  // Unless the terminal had already wrapped onto the next row (the cursor
  // shown at its start, after a full row): then it is on the new one too.
  const ScreenPoint old_cursor = layout_.CursorAt(answer, buffer.cursor());
  const bool wrapped_before = old_cursor.column == 0 && old_cursor.row > 0 && cursor_.column == 0 &&
                              !cursor_.pending_wrap && buffer.cursor() == answer.size();
  const bool at_full_row_end = !wrapped_before && cursor.column == 0 && cursor.row > 0 &&
                               buffer.cursor() == answer.size();
  std::size_t up = cursor.row - (at_full_row_end ? 1 : 0);
  bool above_screen = top_ > 0 || up >= height;
  if (reported) {
    // A terminal that kept its rows keeps the cursor on its row and
    // column, cut to the new width; one that wrapped them anew puts it
    // where the new layout does. When both would agree on the column, the
    // rows are taken to be wrapped anew.
    const std::size_t rewrapped_column = at_full_row_end ? width - 1 : cursor.column;
    const std::size_t kept_column = std::min(cursor_.column, width - 1);
    if (reported->column != rewrapped_column && reported->column == kept_column) up = cursor_.row;
    // Rows that left the top of the screen can no longer be reached.
    above_screen = top_ > 0 || up > reported->row;
  }
  std::string out;
  if (above_screen) {
    out = kClearScreen;
  } else {
    out = "\r";
    AppendMove(out, up, 'A');
    out += kClearToEndOfScreen;
  }
  SetSize(width, height);
  return DrawAll(buffer, std::move(out));
}

std::string ScreenPainter::Finish(const EditBuffer& buffer, bool line_end) {
  std::string out;
  if (changed_) Refresh(out, buffer);
  const std::string_view answer = buffer.text();
  const ScreenPoint end = layout_.PointAt(answer, answer.size());
  const bool all_shown = top_ == 0 && kept_above_ == 0 &&
                         (end.row <= bottom() || (end.column == 0 && end.row == bottom() + 1));
  if (!all_shown) {
    // Part of it is out of the window: write it out again from the
    // window's top, and let the terminal scroll as it would for echo. Rows
    // already in the history as they stand are not written twice: the
    // screen's top row takes the first row after them that starts with a
    // character of the answer.
    std::size_t from_row = kept_above_;
    std::size_t offset = 0;
    for (; from_row > 0; --from_row) {
      if (ScreenPoint{from_row, 0} < layout_.prompt_end()) continue;
      const LineLayout::Located first = layout_.FirstReaching(answer, from_row);
      if (first.point.row == from_row && first.point.column == 0) {
        offset = first.offset;
        break;
      }
    }
    // The rows are blanked one by one: erasing the screen from its first
    // cell makes some terminals (tmux) keep a copy of it in their history.
    for (std::size_t row = region_rows_; row-- > 0;) {
      MoveTo(out, row, 0);
      out += kClearLine;
    }
    if (from_row == 0) out += layout_.prompt();
    for (GraphemeWalker graphemes(answer, offset); offset < answer.size();) {
      const Grapheme g = graphemes.Next();
      AppendShown(out, answer.substr(offset, g.length), g, kReverseVideo, kNormalVideo);
      offset += g.length;
    }
  } else if (end.column != 0 || end.row == 0) {
    MoveTo(out, end.row, end.column);
  } else {
    // The text ends with a full row. Writing its last character again
    // leaves the terminal's cursor at that row's end, as echo does.
    const bool in_answer = !answer.empty();
    const std::string_view text = in_answer ? answer : layout_.prompt();
    const std::size_t last = PreviousGraphemeStart(text, text.size());
    const Grapheme g = NextGrapheme(text, last);
    ScreenPoint at;
    if (in_answer) {
      at = layout_.PointAt(answer, last);
    } else {
      for (std::size_t offset = 0; offset < last;) {
        const Grapheme p = NextGrapheme(text, offset);
        at = PlaceGrapheme(at, text.substr(offset, p.length), p, layout_.widths(), width_).end;
        offset += p.length;
      }
    }
    const Placement placed = PlaceGrapheme(at, text.substr(last, g.length), g, layout_.widths(), width_);
    MoveTo(out, placed.start.row - top_, placed.start.column);
    AppendShown(out, text.substr(last, g.length), g, kReverseVideo, kNormalVideo);
    cursor_ = {end.row - 1, width_ - 1, true};
  }
  if (line_end) out += "\r\n";
  return out;
}

std::string ScreenPainter::PartingMove() const {
  std::size_t last = std::min(region_rows_, shown_.size());
  while (last > 0 && UsedLength(shown_[last - 1]) == 0) --last;
  if (last == 0) return {};
  const std::size_t row = last - 1;
  const std::size_t column = std::min(UsedLength(shown_[row]), width_ - 1);
  std::string out;
  std::size_t from_column = cursor_.column;
  if (cursor_.pending_wrap) {
    out += '\r';
    from_column = 0;
  }
  if (row > cursor_.row) AppendMove(out, row - cursor_.row, 'B');
  if (row < cursor_.row) AppendMove(out, cursor_.row - row, 'A');
  if (column > from_column) AppendMove(out, column - from_column, 'C');
  if (column < from_column) AppendMove(out, from_column - column, 'D');
  return out;
}

std::string ScreenPainter::LeaveBelow(const EditBuffer& buffer) {
  std::string out;
  if (changed_) Refresh(out, buffer);
  const ScreenPoint end = layout_.PointAt(buffer.text(), buffer.text().size());
  if (end.row <= bottom()) {
    MoveTo(out, end.row - top_, end.column);
  } else {
    MoveTo(out, height_ - 1, 0);
  }
  out += "\r\n";
  return out;
}

}  // namespace ccommit
