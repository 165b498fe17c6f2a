#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ccommit::testing_support {

// A small model of a terminal's screen, enough to check what the line
// editor draws: characters with their widths, code point by code point as
// terminals without grapheme support do (wide ones wrap whole to the next
// row, zero-width ones join the cell before, a code point after a
// zero-width joiner shares its cell), automatic wrapping with the pending
// wrap of the last column, scrolling at the bottom, CR, LF, and the
// sequences ESC [ n A/B/C/D, K, J, H, 2J, m, n @ (insert cells), n P
// (delete cells) and ESC M (reverse index). Anything else is noted in
// unknown(), which the tests check.
class VirtualTerminal {
 public:
  VirtualTerminal(std::size_t columns, std::size_t rows);

  void Feed(std::string_view bytes);

  // The screen's rows, each without the empty cells at its end.
  std::vector<std::string> Rows() const;
  // The rows from the first to the last that is not empty, joined by LF.
  std::string Text() const;
  std::size_t cursor_row() const { return row_; }
  std::size_t cursor_column() const { return column_; }
  bool pending_wrap() const { return pending_; }
  // Escape sequences seen that the model does not know (empty when all
  // were known).
  const std::string& unknown() const { return unknown_; }

 private:
  struct Cell {
    std::string text;           // empty: an empty cell
    bool continuation = false;  // the right half of a wide character
  };
  void Put(char32_t code_point, std::string_view bytes);
  void LineFeed();
  void ClearCells(std::size_t row, std::size_t from, std::size_t to);
  void Control(std::string_view parameters, char final_byte);

  std::size_t columns_;
  std::size_t rows_;
  std::vector<std::vector<Cell>> screen_;
  std::size_t row_ = 0;
  std::size_t column_ = 0;
  bool pending_ = false;
  bool after_joiner_ = false;
  std::string partial_;  // an escape sequence or character cut by Feed
  std::string unknown_;
};

}  // namespace ccommit::testing_support
