#include "editor/terminal_cursor.hpp"

#include <algorithm>
#include <utility>

#include "editor/control_sequences.hpp"

namespace ccommit {

TerminalCursor::TerminalCursor(std::size_t width) : width_(width), rows_(1, FrameRow(width)) {}

void TerminalCursor::Reset(Position at, std::vector<FrameRow> rows) {
  at_ = at;
  rows_ = std::move(rows);
  // What the rows show was written as one run of text, wrapped by the
  // terminal.
  joined_.assign(rows_.size(), true);
  if (!joined_.empty()) joined_[0] = false;
  GrowRegion(at_.row + 1);
}

void TerminalCursor::ResetHere(std::size_t width) {
  width_ = width;
  Reset({}, std::vector<FrameRow>(1, FrameRow(width_)));
}

void TerminalCursor::GrowRegion(std::size_t rows) {
  if (rows_.size() < rows) rows_.resize(rows, FrameRow(width_));
  if (joined_.size() < rows) joined_.resize(rows, false);
}

bool TerminalCursor::IsAt(std::size_t row, std::size_t column) const {
  if (at_.pending_wrap) return column == 0 && row == at_.row + 1;
  return row == at_.row && column == at_.column;
}

void TerminalCursor::MoveTo(std::string& out, std::size_t row, std::size_t column) {
  if (at_.pending_wrap) {
    out += '\r';
    at_.column = 0;
    at_.pending_wrap = false;
  }
  if (row < at_.row) {
    AppendCursorUp(out, at_.row - row);
  } else if (row > at_.row) {
    const std::size_t last = rows_.size() - 1;
    if (row <= last) {
      AppendCursorDown(out, row - at_.row);
    } else {
      // Rows below the region are made by line feeds, which scroll the
      // screen when the region is at its bottom.
      AppendCursorDown(out, last - at_.row);
      for (std::size_t r = last; r < row; ++r) out += "\r\n";
      at_.column = 0;
      GrowRegion(row + 1);
    }
  }
  at_.row = row;
  if (column != at_.column) {
    if (column == 0) {
      out += '\r';
    } else if (column > at_.column) {
      AppendCursorForward(out, column - at_.column);
    } else {
      AppendCursorBack(out, at_.column - column);
    }
    at_.column = column;
  }
}

bool TerminalCursor::ContinueOnto(std::string& out, std::size_t row) {
  if (at_.pending_wrap && row == at_.row + 1) return true;
  if (row == 0 || row - 1 >= rows_.size()) return false;
  const std::size_t used = UsedLength(rows_[row - 1]);
  if (used == 0) return false;
  if (used < width_) {
    MoveTo(out, row - 1, used);
    out += kEraseToEndOfLine;  // what a wide character that did not fit leaves
    return true;
  }
  return RewriteLastCell(out, row - 1);
}

bool TerminalCursor::RewriteLastCell(std::string& out, std::size_t row) {
  if (row >= rows_.size()) return false;
  const FrameRow cells = rows_[row];  // writing may grow the region
  std::size_t last = width_ - 1;
  while (last > 0 && cells[last].continuation) --last;
  if (cells[last].empty()) return false;
  MoveTo(out, row, last);
  WriteCells(out, row, cells, last, width_);
  return true;
}

bool TerminalCursor::WrapOnto(std::string& out, std::size_t row) {
  const bool after_full_row =
      row > 0 && row - 1 < rows_.size() && UsedLength(rows_[row - 1]) == width_;
  const bool empty_and_apart =
      row >= rows_.size() || (!Joined(row) && UsedLength(rows_[row]) == 0);
  if (!after_full_row || !empty_and_apart || !ContinueOnto(out, row)) return false;
  // Workaround(erase-ends-wrapped-line): tmux and xterm.js end the line at
  // an erase from a row's first column, so the blank goes by erase-character.
  // Fails without it: PainterTest.ResizesAfterAnyEditsShowThePromptAndAnswerOnce
  // and PainterTest.HistoryHoldsTheAnswerOnce (as tmux); emulator: tmux:default.
  out += " \r";
  out += kEraseCharacter;
  at_ = {row, 0, false};
  GrowRegion(row + 1);
  joined_[row] = true;
  return true;
}

void TerminalCursor::EraseToEnd(std::string& out, std::size_t row, std::size_t column) {
  MoveTo(out, row, column);
  out += kEraseToEndOfLine;
  if (column == 0) {
    // Some terminals end the line before the row (xterm.js), some also the
    // one after it (tmux). Workaround(erase-ends-wrapped-line): what the
    // model holds of it; no test case found that fails without these lines.
    joined_[row] = false;
    if (row + 1 < joined_.size()) joined_[row + 1] = false;
  }
}

void TerminalCursor::Rejoin(std::string& out, std::size_t row) {
  if (row == 0 || row >= rows_.size() || Joined(row)) return;
  const FrameRow cells = rows_[row];  // writing may grow the region
  if (UsedLength(cells) == 0 || UsedLength(rows_[row - 1]) == 0) return;
  std::size_t end = 1;
  while (end < width_ && cells[end].continuation) ++end;
  WriteCells(out, row, cells, 0, end);
}

void TerminalCursor::WriteCells(std::string& out, std::size_t row, const FrameRow& cells,
                                std::size_t from, std::size_t to) {
  bool continued = from == 0 && at_.pending_wrap && row == at_.row + 1;
  if (!continued && from == 0 && row > 0 && row - 1 < rows_.size() && !Joined(row)) {
    // A row not joined to the one above yet: reached by the terminal's own
    // wrapping from the row above (written up to its end, or to where a
    // wide character did not fit), so that a terminal that wraps anew on a
    // resize keeps them one line.
    const std::size_t used = UsedLength(rows_[row - 1]);
    if (used == width_ || (used > 0 && cells[0].width > width_ - used))
      continued = ContinueOnto(out, row);
  }
  if (!continued && !IsAt(row, from)) {
    const bool gap_above = from == 0 && row == at_.row + 1 && !at_.pending_wrap &&
                           row - 1 < rows_.size() && cells[0].width > width_ - at_.column &&
                           UsedLength(rows_[row - 1]) <= at_.column;
    if (gap_above) {
      // A wide character that did not fit on the row above: written on from
      // there, the terminal wraps it itself, and knows the rows as one line.
      out += kEraseToEndOfLine;
      continued = true;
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
  if (continued) joined_[row] = true;
  if (to >= width_) {
    at_ = {row, width_ - 1, true};
  } else {
    at_ = {row, to, false};
  }
}

void TerminalCursor::UpdateRow(std::string& out, std::size_t row, const FrameRow& next) {
  const bool in_region = row < rows_.size();
  if (!in_region && UsedLength(next) == 0) return;  // nothing was or is there
  const RowUpdate update = PlanRowUpdate(in_region ? rows_[row] : FrameRow(width_), next, traits_.shifting);
  if (update.kind != RowUpdate::Kind::kNone) Write(out, row, update, next);
  Rejoin(out, row);
}

void TerminalCursor::Write(std::string& out, std::size_t row, const RowUpdate& update,
                           const FrameRow& next) {
  if (update.kind == RowUpdate::Kind::kInsert || update.kind == RowUpdate::Kind::kDelete) {
    MoveTo(out, row, update.at);
    if (update.kind == RowUpdate::Kind::kInsert) {
      AppendInsertCharacters(out, update.count);
    } else {
      AppendDeleteCharacters(out, update.count);
    }
  }
  const std::optional<std::size_t> held = HeldEndCell(row, update);
  for (RowUpdate::Span span : update.writes) {
    if (span.empty()) continue;
    if (held && span.from == *held && !next[span.from - 1].empty()) {
      // Written again from the character that holds the cell.
      --span.from;
      while (span.from > 0 && next[span.from].continuation) --span.from;
    }
    WriteCells(out, row, next, span.from, span.to);
  }
  if (update.erase_from) EraseToEnd(out, row, *update.erase_from);
  GrowRegion(row + 1);
  rows_[row] = next;
}

std::optional<std::size_t> TerminalCursor::HeldEndCell(std::size_t row,
                                                       const RowUpdate& update) const {
  if (row >= rows_.size() || width_ < 2 || update.kind == RowUpdate::Kind::kInsert)
    return std::nullopt;
  if (UsedLength(rows_[row]) != width_ - 1) return std::nullopt;
  const std::size_t shift = update.kind == RowUpdate::Kind::kDelete ? update.count : 0;
  if (shift + 1 >= width_) return std::nullopt;
  return width_ - 1 - shift;
}

void TerminalCursor::InsertLinesAtTop(std::string& out, std::size_t count) {
  MoveTo(out, 0, 0);
  AppendInsertLines(out, count);
  rows_.insert(rows_.begin(), count, FrameRow(width_));
  rows_.resize(rows_.size() - count);
  joined_.insert(joined_.begin(), count, false);
  joined_.resize(rows_.size());
}

void TerminalCursor::DeleteLinesAtTop(std::string& out, std::size_t count) {
  MoveTo(out, 0, 0);
  AppendDeleteLines(out, count);
  rows_.erase(rows_.begin(), rows_.begin() + static_cast<std::ptrdiff_t>(count));
  rows_.resize(rows_.size() + count, FrameRow(width_));
  joined_.erase(joined_.begin(), joined_.begin() + static_cast<std::ptrdiff_t>(count));
  joined_.resize(rows_.size(), false);
  joined_[0] = false;
}

}  // namespace ccommit
