/*
 * Keeps a grid of cells, a cursor and the rows scrolled off the top, and changes them as written
 * bytes would change a terminal. Feed splits the bytes, giving control sequences to Control and
 * characters to Put, and collects what it does not know in unknown_. A wide character has its text
 * in its first cell and continuation cells after it. A character that fills the last column leaves
 * the cursor there with pending_ set, and the row wraps only when the next one comes. Resize
 * rebuilds the rows, joining those marked as continuing the row above.
 */
#include "support/virtual_terminal.hpp"

#include <algorithm>
#include <utility>
#include <utf8proc.h>

#include "text/grapheme.hpp"

namespace ccommit::testing_support {

// Both sizes must be at least 1: the cursor's limits are computed as columns_ - 1 and rows_ - 1 in
// unsigned numbers.
VirtualTerminal::VirtualTerminal(std::size_t columns, std::size_t rows, DrawnWidths widths,
                                 TerminalBehaviour quirks)
    : columns_(columns),
      rows_(rows),
      widths_(std::move(widths)),
      quirks_(quirks),
      screen_(rows, Row(columns)) {}

// A width function given with the widths takes the place of CodePointWidth for every code point.
std::size_t VirtualTerminal::WidthOf(char32_t code_point) const {
  return widths_.code_point ? widths_.code_point(code_point) : CodePointWidth(code_point);
}

// Clears the cells from `from` up to, not including, `to`. A `to` past the row's end is allowed,
// as when ESC[X is given a large count.
void VirtualTerminal::ClearCells(std::size_t row, std::size_t from, std::size_t to) {
  for (std::size_t c = from; c < to && c < columns_; ++c) screen_[row][c] = Cell{};
}

// Cuts the character before the cursor down to its first code point, when the cursor was moved
// there and not brought there by writing. With "e" and a combining acute accent in the cell (bytes
// 65 CC 81), only the "e" is left. Put calls it before a character that takes columns, EraseCells
// when the erasing starts at the cursor.
void VirtualTerminal::LoseMarksBeforeMovedCursor() {
  if (!quirks_.marks_after_moved_cursor || !moved_ || pending_ || column_ == 0) return;
  std::size_t c = column_ - 1;
  while (c > 0 && screen_[row_][c].continuation) --c;
  std::string& text = screen_[row_][c].text;
  if (text.empty()) return;
  std::size_t first = 1;  // the first code point's bytes
  while (first < text.size() && (static_cast<unsigned char>(text[first]) & 0xc0) == 0x80) ++first;
  text.resize(first);
}

void VirtualTerminal::EraseCells(std::size_t from, std::size_t to) {
  if (from == column_) LoseMarksBeforeMovedCursor();
  ClearCells(row_, from, to);
  // An erase of the whole row parts it from the line on both sides: it no longer continues the row
  // above, nor does the row below continue it.
  if (quirks_.erase_ends_line && from == 0 && to >= columns_) {
    screen_[row_].continues = false;
    if (row_ + 1 < rows_) screen_[row_ + 1].continues = false;
  }
}

// The mark set here is what Reflow later joins rows by. It goes on after LineFeed because that may
// scroll, and row_ then names the fresh bottom row.
void VirtualTerminal::WrapLine() {
  column_ = 0;
  LineFeed();
  screen_[row_].continues = quirks_.reflow != TerminalBehaviour::Reflow::kEachRowApart;
}

// Moves down and leaves the column alone. On the bottom row the cursor's row number stays, and the
// top row moves into the history instead.
void VirtualTerminal::LineFeed() {
  if (row_ + 1 < rows_) {
    ++row_;
    return;
  }
  history_.push_back(std::move(screen_.front()));
  screen_.erase(screen_.begin());
  screen_.emplace_back(columns_);
}

void VirtualTerminal::Put(char32_t code_point, std::string_view bytes) {
  // utf8proc answers true where a cluster may end, so false means the code point joins the last
  // one. break_state_ carries over from call to call, which is how a third regional indicator is
  // told from the second of a flag.
  if (widths_.whole_clusters) {
    const bool joins = has_last_ && !utf8proc_grapheme_break_stateful(
                                        static_cast<utf8proc_int32_t>(last_code_point_),
                                        static_cast<utf8proc_int32_t>(code_point), &break_state_);
    last_code_point_ = code_point;
    if (joins) {
      // An emoji shown as such (a flag, a presentation selector) takes two.
      const bool emoji = code_point == 0xFE0F || (code_point >= 0x1F1E6 && code_point <= 0x1F1FF);
      // The first half of a flag was put with its own width; the second joins it and asks for two
      // columns in all.
      JoinCluster(emoji ? 2 : WidthOf(code_point), bytes);
      return;
    }
  }
  // Where joined characters share a cell, the one after a zero width joiner takes no columns and
  // is appended below like a mark. With whole clusters the joining was settled above.
  const std::size_t w = after_joiner_ && widths_.joined_share_cell && !widths_.whole_clusters
                            ? 0
                            : WidthOf(code_point);
  // Set only after the width is known, since the line above needs the answer for the code point
  // before this one.
  after_joiner_ = code_point == 0x200D;
  if (w > 0) LoseMarksBeforeMovedCursor();
  moved_ = false;
  if (w == 0) {
    // Joins the character before the cursor (or under it, on a pending wrap).
    std::size_t c = pending_ ? column_ : column_ > 0 ? column_ - 1 : 0;
    while (c > 0 && screen_[row_][c].continuation) --c;
    // A code point without width leaves the cursor and a pending wrap as they are, so an accent
    // after a character in the last column still lands on that character.
    screen_[row_][c].text.append(bytes);
    return;
  }
  // The wrap put off when the row became full. Until now a row of exactly columns_ characters has
  // not touched the row below.
  if (pending_) {
    WrapLine();
    pending_ = false;
  }
  // For 10 columns, a character of width 2 at column 9 does not fit, since 9 + 2 > 10; it wraps
  // and column 9 stays without text.
  if (column_ + w > columns_) {
    // A wide character goes on the next row whole.
    const Cell& before = screen_[row_][column_ > 0 ? column_ - 1 : 0];
    // The cells left over are marked as continuation too, so that a later Reflow counts them into
    // the width of the character before them. This must come before WrapLine, which changes row_
    // and column_.
    if (quirks_.holds_end_cell && column_ > 0 && (!before.text.empty() || before.continuation))
      for (std::size_t c = column_; c < columns_; ++c) screen_[row_][c] = Cell{"", true, true};
    WrapLine();
  }
  // Part of a wide character overwritten: all of it goes.
  if (screen_[row_][column_].continuation) {
    // Looks for the first cell of the character being cut. With a wide one in columns 4 and 5 and
    // a narrow one now put at 5, column 4 turns into a space.
    std::size_t head = column_;
    while (head > 0 && screen_[row_][head].continuation) --head;
    for (std::size_t c = head; c < column_; ++c) screen_[row_][c] = Cell{" "};
  }
  const std::size_t after = column_ + w;
  // Held cells are emptied first: they are continuation cells as well, and the next line would
  // otherwise take one for half a wide character and write a space there.
  for (std::size_t c = after; c < columns_ && screen_[row_][c].held; ++c) screen_[row_][c] = Cell{};
  if (after < columns_ && screen_[row_][after].continuation) screen_[row_][after] = Cell{" "};
  screen_[row_][column_] = Cell{std::string(bytes)};
  last_row_ = row_;
  last_column_ = column_;
  // Starts a cluster with a fresh break state after a control character or a resize has ended the
  // last one.
  if (!has_last_) {
    has_last_ = true;
    last_code_point_ = code_point;
    break_state_ = 0;
  }
  for (std::size_t i = 1; i < w && column_ + i < columns_; ++i) screen_[row_][column_ + i] = Cell{"", true};
  column_ += w;
  // With 80 columns, a character put at column 79 brings the cursor to 80. It is set back to 79
  // and the wrap is left pending, so column_ stays a valid index.
  if (column_ >= columns_) {
    column_ = columns_ - 1;
    pending_ = true;
  }
}

// Adds a code point to the cluster last put, found by last_row_ and last_column_ and not by the
// cursor. The cell may grow to `width` columns but does not shrink.
void VirtualTerminal::JoinCluster(std::size_t width, std::string_view bytes) {
  Row& row = screen_[last_row_];
  row[last_column_].text.append(bytes);
  std::size_t cell_width = 1;
  while (last_column_ + cell_width < columns_ && row[last_column_ + cell_width].continuation)
    ++cell_width;
  if (width <= cell_width) return;
  // A wider code point widens the cell; at the row's end, with no room
  // left, the cluster goes on the next row whole.
  if (last_column_ + width > columns_) {
    // A cluster that already starts its row would fit no better on the next one, and one on
    // another row than the cursor's is not moved; both keep the added text and their width.
    if (last_column_ == 0 || last_row_ != row_) return;
    // With 10 columns, a flag's first half in column 9 has to grow to 2. Its text is taken out,
    // the old cell cleared, and the cluster set down at column 0 of the next row. last_row_ is
    // read again from row_ because the wrap may have scrolled.
    Cell moved = std::move(row[last_column_]);
    ClearCells(last_row_, last_column_, columns_);
    pending_ = false;
    WrapLine();
    last_row_ = row_;
    last_column_ = 0;
    screen_[row_][0] = std::move(moved);
    cell_width = 1;
  }
  // Fetched anew: a scroll in WrapLine moves the rows within the vector, and `row` may no longer
  // name the right one.
  Row& now = screen_[last_row_];
  for (std::size_t c = last_column_ + cell_width; c < last_column_ + width; ++c) now[c] = Cell{"", true};
  column_ = last_column_ + width;
  pending_ = column_ >= columns_;
  if (pending_) column_ = columns_ - 1;
}

// Carries out one sequence from its parameters and final byte. A `return` means it was handled; a
// `break` leads to the end, where it is noted as unknown.
void VirtualTerminal::Control(std::string_view parameters, char final_byte) {
  std::size_t n = 0;
  bool has_number = false;
  for (char c : parameters) {
    if (c < '0' || c > '9') {
      n = 0;
      has_number = false;
      break;
    }
    n = n * 10 + static_cast<std::size_t>(c - '0');
    has_number = true;
  }
  // A missing number and 0 both count as 1, and so does anything that is not one plain number,
  // such as "2;3".
  const std::size_t count = has_number && n > 0 ? n : 1;
  switch (final_byte) {
    // The four movements stop at the screen's edges without wrapping or scrolling. They give up a
    // pending wrap and set moved_, which LoseMarksBeforeMovedCursor looks at.
    case 'A': row_ -= std::min(row_, count); pending_ = false; moved_ = true; return;
    case 'B': row_ = std::min(rows_ - 1, row_ + count); pending_ = false; moved_ = true; return;
    case 'C': column_ = std::min(columns_ - 1, column_ + count); pending_ = false; moved_ = true; return;
    case 'D': column_ -= std::min(column_, count); pending_ = false; moved_ = true; return;
    case 'H':
      if (parameters.empty()) {
        row_ = column_ = 0;
        pending_ = false;
        return;
      }
      break;
    case 'K':
      if (parameters.empty() || parameters == "0") {
        EraseCells(column_, columns_);
        return;
      }
      // The end is not included, hence the 1: with the cursor at column 3, columns 0 to 3 are
      // erased.
      if (parameters == "1") {  // from the row's start up to the cursor
        EraseCells(0, column_ + 1);
        return;
      }
      if (parameters == "2") {
        EraseCells(0, columns_);
        return;
      }
      break;
    case 'X': EraseCells(column_, column_ + count); return;
    case 'J':
      if (parameters.empty() || parameters == "0") {
        // From the top left corner this erases the whole screen, so it is treated like ESC[2J. The
        // rows have to be copied before they are erased.
        if (row_ == 0 && column_ == 0) KeepErasedScreen();
        EraseCells(column_, columns_);
        for (std::size_t r = row_ + 1; r < rows_; ++r) {
          ClearCells(r, 0, columns_);
          screen_[r].continues = false;
        }
        return;
      }
      if (parameters == "2") {
        KeepErasedScreen();
        for (std::size_t r = 0; r < rows_; ++r) {
          ClearCells(r, 0, columns_);
          screen_[r].continues = false;
        }
        return;
      }
      break;
    case 'm': return;
    case '@': Shift(count, true); return;   // insert blank cells, shifting the rest right
    case 'P': Shift(count, false); return;  // delete cells, shifting the rest left
    case 'L': {  // insert blank rows at the cursor's, pushing those below off the bottom
      // The cursor's row itself is the most that can go, with all below it. The resize then cuts
      // off the rows pushed past the bottom; they do not enter the history.
      const std::size_t n = std::min(count, rows_ - row_);
      screen_.insert(screen_.begin() + static_cast<std::ptrdiff_t>(row_), n, Row(columns_));
      screen_.resize(rows_);
      column_ = 0;
      pending_ = false;
      return;
    }
    case 'M': {  // delete rows from the cursor's, pulling those below up
      const std::size_t n = std::min(count, rows_ - row_);
      // Only deletion from the top row may feed the history, and the rows are copied there before
      // the erase removes them.
      if (quirks_.deleted_rows_kept && row_ == 0)
        for (std::size_t r = 0; r < n; ++r) history_.push_back(screen_[r]);
      screen_.erase(screen_.begin() + static_cast<std::ptrdiff_t>(row_),
                    screen_.begin() + static_cast<std::ptrdiff_t>(row_ + n));
      screen_.resize(rows_, Row(columns_));
      column_ = 0;
      pending_ = false;
      return;
    }
    default: break;
  }
  // Reached also by known final bytes whose parameters are not handled, such as ESC[H with a
  // position.
  unknown_ += std::string("ESC[") + std::string(parameters) + final_byte + " ";
}

// Copies the screen into the history, leaving out the empty rows at its bottom; empty rows between
// others are kept.
void VirtualTerminal::KeepErasedScreen() {
  if (!quirks_.erased_screen_kept) return;
  std::size_t used = rows_;
  while (used > 0 && Shown(screen_[used - 1]).empty()) --used;
  for (std::size_t r = 0; r < used; ++r) history_.push_back(screen_[r]);
}

void VirtualTerminal::Feed(std::string_view bytes) {
  // The end of the last write may have been a cut sequence or character; it is put in front, so
  // that both halves are read together.
  std::string input = partial_ + std::string(bytes);
  partial_.clear();
  std::size_t i = 0;
  while (i < input.size()) {
    const auto c = static_cast<unsigned char>(input[i]);
    if (c < 0x20 || c == 0x7F) has_last_ = false;  // a cluster goes on only in what is written on
    if (c == '\x1b') {
      // Every `break` out of this loop leaves `i` at the start of what is incomplete, and the rest
      // from there waits in partial_.
      if (i + 1 >= input.size()) break;
      if (input[i + 1] == 'M') {  // reverse index: up a row, scrolling down at the top
        if (row_ > 0) {
          --row_;
        } else {
          // The row pushed off the bottom is lost, unlike one scrolled off the top by LineFeed.
          screen_.pop_back();
          screen_.insert(screen_.begin(), Row(columns_));
        }
        pending_ = false;
        i += 2;
        continue;
      }
      // Only the two bytes are taken off; whatever follows them is read as ordinary text.
      if (input[i + 1] != '[') {
        unknown_ += std::string("ESC") + input.substr(i + 1, 1) + " ";
        i += 2;
        continue;
      }
      std::size_t end = i + 2;
      while (end < input.size() && !(input[end] >= 0x40 && input[end] <= 0x7E)) ++end;
      if (end >= input.size()) break;
      Control(std::string_view(input).substr(i + 2, end - i - 2), input[end]);
      i = end + 1;
      continue;
    }
    if (c == '\r') {
      column_ = 0;
      pending_ = false;
      ++i;
      continue;
    }
    if (c == '\n') {
      // The column stays as it is: a new line from the left edge needs CR as well as LF.
      LineFeed();
      if (quirks_.erase_ends_line) screen_[row_].continues = false;
      pending_ = false;
      ++i;
      continue;
    }
    if (c == '\t') {  // to the next tab stop (every 8 columns), at most the last column
      column_ = std::min((column_ / 8 + 1) * 8, columns_ - 1);
      pending_ = false;
      ++i;
      continue;
    }
    if (c < 0x20 || c == 0x7F) {
      unknown_ += std::string("control ") + std::to_string(c) + " ";
      ++i;
      continue;
    }
    utf8proc_int32_t code_point = 0;
    const utf8proc_ssize_t length = utf8proc_iterate(
        reinterpret_cast<const utf8proc_uint8_t*>(input.data() + i),
        static_cast<utf8proc_ssize_t>(input.size() - i), &code_point);
    // No UTF-8 character is longer than 4 bytes, so with four at hand a failure cannot come from a
    // cut. A lone E4 B8 waits for its third byte. Only one byte is skipped as invalid, and
    // decoding starts again at the next.
    if (length <= 0) {
      if (input.size() - i < 4) break;  // maybe cut: wait for the rest
      unknown_ += "invalid byte ";
      ++i;
      continue;
    }
    const auto n = static_cast<std::size_t>(length);
    Put(static_cast<char32_t>(code_point), std::string_view(input).substr(i, n));
    i += n;
  }
  partial_ = input.substr(i);
}

// Serves both ESC[@ and ESC[P on the cursor's row. The cursor stays, and the final resize either
// drops the cells pushed out at the right or fills up with empty ones.
void VirtualTerminal::Shift(std::size_t count, bool insert) {
  auto& cells = screen_[row_].cells;
  const std::size_t n = std::min(count, columns_ - column_);
  const auto at = cells.begin() + static_cast<std::ptrdiff_t>(column_);
  if (insert) {
    cells.insert(at, n, Cell{});
  } else {
    cells.erase(at, at + static_cast<std::ptrdiff_t>(n));
  }
  cells.resize(columns_);
  // Here the damage is that each wide character from the cursor on has its text doubled within its
  // cell, so it shows up twice in the row's text.
  if (quirks_.shift_damages_wide) {
    for (std::size_t c = column_; c + 1 < columns_; ++c)
      if (!cells[c].text.empty() && cells[c + 1].continuation) cells[c].text += cells[c].text;
  }
  pending_ = false;
}

namespace {

// The row cut or padded to `columns`; a wide character cut in two goes
// whole.
template <typename Row>
void Cut(Row& row, std::size_t columns) {
  // For a cut to 10 columns, a continuation in column 10 means a wide character starts in column
  // 9; that cell is emptied. `columns` must be at least 1.
  if (columns < row.size() && row[columns].continuation) row[columns - 1] = {};
  row.cells.resize(columns);
}

// The cells of `row` up to its last that is not empty.
template <typename Row>
std::size_t UsedCells(const Row& row) {
  // Continuation cells count as used, so a wide character at the end keeps its full width.
  std::size_t used = row.size();
  while (used > 0 && row[used - 1].text.empty() && !row[used - 1].continuation) --used;
  return used;
}

}  // namespace

// Changes the width first and then the height: Reflow still divides the rows between history and
// screen by the old rows_. The cursor is brought into bounds last.
void VirtualTerminal::Resize(std::size_t columns, std::size_t rows) {
  if (quirks_.reflow == TerminalBehaviour::Reflow::kNone) {
    for (std::vector<Row>* rows_of : {&history_, &screen_}) {
      for (Row& row : *rows_of) Cut(row, columns);
    }
  } else if (quirks_.reflow == TerminalBehaviour::Reflow::kEachRowApart) {
    // Reflow marks the pieces of a row it had to break as continuing. The marks are taken off
    // again, so that the next resize treats each piece as a line of its own.
    Reflow(columns, quirks_.reflow);
    for (std::vector<Row>* rows_of : {&history_, &screen_})
      for (Row& row : *rows_of) row.continues = false;
  } else {
    Reflow(columns, quirks_.reflow);
  }
  columns_ = columns;
  // Rows go off the top only when the cursor would otherwise fall outside. From 24 rows to 10 with
  // the cursor on row 15, 6 rows move to the history and the cursor lands on row 9.
  if (rows < rows_ && row_ >= rows) {
    const std::size_t up = row_ - rows + 1;
    for (std::size_t i = 0; i < up; ++i) history_.push_back(std::move(screen_[i]));
    screen_.erase(screen_.begin(), screen_.begin() + static_cast<std::ptrdiff_t>(up));
    row_ -= up;
  }
  // Cuts off what is below the new bottom, or adds empty rows there when the screen grows.
  screen_.resize(rows, Row(columns_));
  rows_ = rows;
  column_ = std::min(column_, columns_ - 1);
  pending_ = false;
  // The place of the last cluster may no longer be right, so nothing may join it.
  has_last_ = false;
}

// Makes one row of the line's rows down to the cursor's, laid end to end and cut to `columns`, so
// text past that width is lost. The line's rows below the cursor stay separate and are only cut.
void VirtualTerminal::JoinCursorRows(std::vector<Row>& all, std::size_t first,
                                     std::size_t cursor, std::size_t end, std::size_t columns,
                                     std::vector<Row>& out) {
  Row joined = std::move(all[first]);
  // The rows above the cursor's give only their used cells, while the cursor's own row goes in
  // with its full length.
  joined.cells.resize(first == cursor ? joined.size() : UsedCells(joined));
  for (std::size_t r = first + 1; r <= cursor; ++r) {
    const Row& row = all[r];
    const std::size_t used = r == cursor ? row.size() : UsedCells(row);
    joined.cells.insert(joined.cells.end(), row.cells.begin(),
                        row.cells.begin() + static_cast<std::ptrdiff_t>(used));
  }
  Cut(joined, columns);
  out.push_back(std::move(joined));
  for (std::size_t r = cursor + 1; r < end; ++r) {
    Cut(all[r], columns);
    out.push_back(std::move(all[r]));
  }
}

// Lays history and screen out again as one list of rows, line by line, where a line is a row with
// those that continue it. `kind` picks which lines are only cut. The cursor is followed through as
// an index into the new list, which is divided into history and screen at the end.
void VirtualTerminal::Reflow(std::size_t columns, TerminalBehaviour::Reflow kind) {
  using Kind = TerminalBehaviour::Reflow;
  std::vector<Row> all = std::move(history_);
  // The cursor's index in the joined list, taken while `all` holds just the history.
  const std::size_t cursor = all.size() + row_;
  for (Row& row : screen_) all.push_back(std::move(row));
  std::vector<Row> out;
  std::size_t cursor_row = 0;
  std::size_t cursor_column = 0;
  for (std::size_t first = 0; first < all.size();) {
    std::size_t end = first + 1;
    while (end < all.size() && all[end].continues) ++end;
    const bool has_cursor = cursor >= first && cursor < end;
    if (kind == Kind::kLinesAboveCursor && first > cursor) {
      // The lines below the cursor's are kept as they are.
      for (std::size_t r = first; r < end; ++r) {
        Cut(all[r], columns);
        out.push_back(std::move(all[r]));
      }
      first = end;
      continue;
    }
    if (has_cursor && kind == Kind::kLinesAboveCursor) {
      // The joined row is the first one JoinCursorRows appends, so its index is the present size.
      cursor_row = out.size();
      cursor_column = std::min(column_, columns - 1);
      JoinCursorRows(all, first, cursor, end, columns, out);
      first = end;
      continue;
    }
    if (has_cursor && kind == Kind::kAllButCursorLine) {
      for (std::size_t r = first; r < end; ++r) {
        Row row = std::move(all[r]);
        Cut(row, columns);
        if (r == cursor) {
          cursor_row = out.size();
          cursor_column = std::min(column_, columns - 1);
        }
        out.push_back(std::move(row));
      }
      first = end;
      continue;
    }
    // The line's characters, each with its width; the empty cells at the
    // end of a row that goes on (where a wide character did not fit) and
    // at the end of the line are not part of it.
    std::vector<std::pair<Cell, std::size_t>> line;
    // The cursor's place counted in characters from the line's start, not in columns, because the
    // columns change with the new layout.
    std::size_t cursor_index = 0;
    bool cursor_on_wrapped_row = false;  // an empty row wrapped onto after the text
    for (std::size_t r = first; r < end; ++r) {
      const Row& row = all[r];
      const std::size_t used = UsedCells(row);
      if (r == cursor && r > first && used == 0) cursor_on_wrapped_row = true;
      if (r == cursor) cursor_index = line.size() + column_;
      for (std::size_t c = 0; c < used; ++c) {
        // A continuation widens the character before it instead of being one. Before the cursor it
        // also lowers the index: with a wide character and then "a", a cursor at column 3 gets 3 -
        // 1 = 2, just past both characters.
        if (row[c].continuation) {
          if (!line.empty()) ++line.back().second;
          if (r == cursor && c < column_) --cursor_index;
          continue;
        }
        line.push_back({row[c], 1});
      }
      // A cursor beyond the text counts the empty cells between as well; this replaces the index
      // computed above.
      if (r == cursor && column_ > used) cursor_index = line.size() + (column_ - used);
    }
    Row row(columns);
    std::size_t column = 0;
    bool cursor_placed = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const std::size_t w = std::min(line[i].second, columns);
      // A row is closed only when a further character does not fit, so after the loop `column` may
      // equal `columns`, with the full row not yet in `out`.
      if (column + w > columns) {
        out.push_back(std::move(row));
        row = Row(columns);
        row.continues = true;
        column = 0;
      }
      // `row` is still being filled; out.size() is the index it will have once appended.
      if (has_cursor && i == cursor_index) {
        cursor_row = out.size();
        cursor_column = column;
        cursor_placed = true;
      }
      row[column] = line[i].first;
      for (std::size_t k = 1; k < w; ++k) row[column + k] = Cell{"", true};
      column += w;
    }
    if (has_cursor && !cursor_placed) {
      // After the line's end: as far past it as it was; right after a text
      // that now ends with a full row, at that row's end, unless it was on
      // a row wrapped onto already.
      std::size_t extra = cursor_index - std::min(cursor_index, line.size());
      // The text ends exactly at the right edge and the cursor stood right behind it. It stays on
      // the last column, as with a pending wrap, and no empty row is added.
      if (extra == 0 && column == columns && !cursor_on_wrapped_row &&
          !quirks_.cursor_after_full_row_below) {
        cursor_row = out.size();
        cursor_column = columns - 1;
      } else {
        // Walks the remaining distance over as many new rows as it takes. With 10 columns, the
        // text ending at 8 and 5 to go, the first row uses up 2 and the cursor lands at column 3
        // of the next.
        while (column + extra >= columns) {
          extra -= columns - column;
          out.push_back(std::move(row));
          row = Row(columns);
          row.continues = true;
          column = 0;
        }
        cursor_row = out.size();
        cursor_column = column + extra;
      }
    }
    out.push_back(std::move(row));
    first = end;
  }
  // The rows after the cursor and the text are dropped; the screen shows
  // the last of the rest.
  std::size_t last = cursor_row + 1;
  // Begins below the cursor's row, so that row is kept even when it is empty.
  for (std::size_t r = last; r < out.size(); ++r)
    for (const Cell& cell : out[r].cells)
      if (!cell.text.empty()) last = r + 1;
  out.resize(last);
  // ... and the cursor's row.
  const std::size_t above = std::min(cursor_row, out.size() > rows_ ? out.size() - rows_ : 0);
  // When the cursor's row limits how much goes above, rows at the end may not fit. With 30 rows, a
  // screen of 24 and the cursor on row 2, `above` is 2, 26 rows are kept and the last 4 go.
  out.resize(std::min(out.size(), above + rows_));
  history_.assign(std::make_move_iterator(out.begin()),
                  std::make_move_iterator(out.begin() + static_cast<std::ptrdiff_t>(above)));
  screen_.assign(std::make_move_iterator(out.begin() + static_cast<std::ptrdiff_t>(above)),
                 std::make_move_iterator(out.end()));
  // Fewer rows than the screen has are filled up at the bottom, so that screen_ again holds
  // exactly rows_ rows.
  screen_.resize(rows_, Row(columns));
  row_ = cursor_row - above;
  column_ = cursor_column;
}

// Empty cells within the row show as spaces and those at its end are left out. Spaces that were
// written, or left by a cut wide character, are text and stay even at the end.
std::string VirtualTerminal::Shown(const Row& row) const {
  std::size_t used = row.size();
  while (used > 0 && row[used - 1].text.empty()) --used;
  std::string text;
  for (std::size_t c = 0; c < used; ++c) {
    if (row[c].continuation) continue;
    text += row[c].text.empty() ? " " : row[c].text;
  }
  return text;
}

std::vector<std::string> VirtualTerminal::Rows() const {
  std::vector<std::string> rows;
  for (const Row& row : screen_) rows.push_back(Shown(row));
  return rows;
}

std::vector<std::string> VirtualTerminal::History() const {
  std::vector<std::string> rows;
  for (const Row& row : history_) rows.push_back(Shown(row));
  return rows;
}

// Only the empty rows at the bottom of the screen are left out; those in the history stay.
std::vector<std::string> VirtualTerminal::Transcript() const {
  std::vector<std::string> rows = History();
  const std::vector<std::string> screen = Rows();
  std::size_t last = screen.size();
  while (last > 0 && screen[last - 1].empty()) --last;
  rows.insert(rows.end(), screen.begin(), screen.begin() + static_cast<std::ptrdiff_t>(last));
  return rows;
}

// Leaves out empty rows at the top and the bottom but keeps those between. The second search stops
// at `first`, so an empty screen gives an empty string.
std::string VirtualTerminal::Text() const {
  std::vector<std::string> rows = Rows();
  std::size_t first = 0;
  while (first < rows.size() && rows[first].empty()) ++first;
  std::size_t last = rows.size();
  while (last > first && rows[last - 1].empty()) --last;
  std::string text;
  for (std::size_t r = first; r < last; ++r) {
    if (r > first) text += '\n';
    text += rows[r];
  }
  return text;
}

}  // namespace ccommit::testing_support
