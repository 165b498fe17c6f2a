#pragma once

#include <cstddef>
#include <string>

#include "editor/line_layout.hpp"
#include "editor/terminal_cursor.hpp"

namespace ccommit {

// The rows of the prompt and answer that the screen shows: `height` rows
// of the layout from `top`, around the cursor when they are taller than
// the screen. The window is moved with the terminal's insert line and
// delete line at the screen's top, never by scrolling, so that nothing of
// the prompt or answer goes into the terminal's history while it is
// edited: it goes there once, when the answer is ended.
class ScreenWindow {
 public:
  explicit ScreenWindow(std::size_t height);

  std::size_t top() const { return top_; }
  std::size_t height() const { return height_; }
  std::size_t bottom() const { return top_ + height_ - 1; }

  void set_top(std::size_t top) { top_ = top; }
  void set_height(std::size_t height);

  // Moves the window, when needed, to show the row of `cursor`; true when
  // it moved. On the answer's first row (the prompt ending on
  // `prompt_end_row`), the prompt is shown with it when it fits.
  bool Place(ScreenPoint cursor, std::size_t prompt_end_row);
  // The window moved from `old_top`: when the region holds the whole
  // screen and some rows stay on it, they are moved to where they are now
  // shown (the rows that come in are left blank, to be written).
  void MoveRows(std::string& out, TerminalCursor& cursor, std::size_t old_top) const;

 private:
  std::size_t top_ = 0;
  std::size_t height_;
};

}  // namespace ccommit
