#include "editor/screen_window.hpp"

#include <algorithm>

namespace ccommit {

ScreenWindow::ScreenWindow(std::size_t height) : height_(std::max<std::size_t>(height, 1)) {}

void ScreenWindow::set_height(std::size_t height) { height_ = std::max<std::size_t>(height, 1); }

bool ScreenWindow::Place(ScreenPoint cursor, std::size_t prompt_end_row) {
  if (cursor.row < top_) {
    top_ = cursor.row <= prompt_end_row && prompt_end_row < height_ ? 0 : cursor.row;
    return true;
  }
  if (cursor.row > bottom()) {
    top_ = cursor.row - (height_ - 1);
    return true;
  }
  return false;
}

void ScreenWindow::MoveRows(std::string& out, TerminalCursor& cursor, std::size_t old_top) const {
  // Otherwise the rows are compared and written as they are.
  if (cursor.region_rows() != height_ || old_top == top_) return;
  // (A terminal that keeps deleted rows in its history would hold the
  // answer's rows there twice: there they are written again.)
  // Workaround(deleted-rows-kept): fails without it: PainterTest.
  // HistoryHoldsTheAnswerOnce (as rxvt-unicode); emulator case
  // tall_answer_typed_in_pieces in urxvt, screen, nvim and vim.
  if (top_ > old_top && top_ - old_top < height_ && !cursor.traits().deleted_rows_kept) {
    cursor.DeleteLinesAtTop(out, top_ - old_top);
  } else if (top_ < old_top && old_top - top_ < height_) {
    cursor.InsertLinesAtTop(out, old_top - top_);
  }
}

}  // namespace ccommit
