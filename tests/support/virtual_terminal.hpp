#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/terminal_profiles.hpp"

namespace ccommit::testing_support {

// How wide a terminal draws characters: real terminals differ.
struct DrawnWidths {
  // The columns of one code point; when empty, what the C library's wcwidth
  // gives, as the tool has it.
  std::function<std::size_t(char32_t)> code_point;
  // Each grapheme cluster (a flag, an emoji sequence, a letter with its
  // marks) takes one cell as wide as its widest code point (two for a flag
  // or an emoji presentation selector), as terminals with grapheme support
  // draw them; otherwise code point by code point.
  bool whole_clusters = false;
  // Drawn code point by code point, whether a code point after a zero-width
  // joiner shares the cell before (as tmux draws an emoji sequence) or takes
  // its own width (as VTE and xterm.js do).
  bool joined_share_cell = true;
};

// A small model of a terminal's screen, enough to check what the line
// editor draws: characters with their widths, code point by code point as
// terminals without grapheme support do (wide ones wrap whole to the next
// row, zero-width ones join the cell before, a code point after a
// zero-width joiner shares its cell) or as `DrawnWidths` says,
// automatic wrapping with the pending wrap of the last column, which rows
// were wrapped one onto the next (a line), what a resize and other
// sequences do where terminals differ as `TerminalBehaviour` says (the
// `behaviour` of a terminal's profile), scrolling at the bottom into a
// history, CR, LF, HT (a tab stop every 8 columns), and the sequences ESC [ n A/B/C/D, K, 1K, 2K, J, H,
// 2J, m, n @ (insert cells), n P (delete cells), n X (erase cells), n L
// (insert lines), n M (delete lines) and ESC M (reverse index). Anything
// else is noted in unknown(), which the tests check.
class VirtualTerminal {
 public:
  VirtualTerminal(std::size_t columns, std::size_t rows, DrawnWidths widths = {},
                  TerminalBehaviour quirks = {});

  void Feed(std::string_view bytes);
  // The window now has `columns` and `rows`.
  void Resize(std::size_t columns, std::size_t rows);
  // The screen's row `row` goes on from the row above: the terminal
  // wrapped onto it, and nothing ended the line since.
  bool Continues(std::size_t row) const { return screen_[row].continues; }

  // The screen's rows, each without the empty cells at its end.
  std::vector<std::string> Rows() const;
  // The rows that line feeds at the bottom scrolled off the screen's top,
  // oldest first, as Rows shows them. Erasing the screen and inserting or
  // deleting lines add nothing to it, unless `TerminalBehaviour` says so.
  std::vector<std::string> History() const;
  // The history and then the screen's rows, up to the last that is not
  // empty: what a reader scrolling back sees.
  std::vector<std::string> Transcript() const;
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
    bool held = false;          // a cell left empty at a row's end, held by the one before
  };
  struct Row {
    Row() = default;
    explicit Row(std::size_t columns) : cells(columns) {}
    std::vector<Cell> cells;
    bool continues = false;  // wrapped onto from the row above
    Cell& operator[](std::size_t i) { return cells[i]; }
    const Cell& operator[](std::size_t i) const { return cells[i]; }
    std::size_t size() const { return cells.size(); }
  };

  std::size_t WidthOf(char32_t code_point) const;
  void Put(char32_t code_point, std::string_view bytes);
  // Adds a code point to the cluster of the last character put.
  void JoinCluster(std::size_t width, std::string_view bytes);
  void LineFeed();
  // A line feed of the terminal's own wrapping onto the next row.
  void WrapLine();
  void ClearCells(std::size_t row, std::size_t from, std::size_t to);
  // Cells [from, to) of the cursor's row erased by an erase sequence.
  void EraseCells(std::size_t from, std::size_t to);
  // Before the whole screen is erased: its rows copied into the history,
  // where the terminal does so.
  void KeepErasedScreen();
  // Before a write or an erase at the cursor: the zero-width parts of the
  // character before it go, where the terminal loses them so.
  void LoseMarksBeforeMovedCursor();
  void Shift(std::size_t count, bool insert);
  void Reflow(std::size_t columns, TerminalBehaviour::Reflow kind);
  // The cursor's line, rows [first, end) of `all`, its row `cursor`, as a
  // terminal that joins its rows up to the cursor's (Konsole) leaves it.
  static void JoinCursorRows(std::vector<Row>& all, std::size_t first, std::size_t cursor,
                             std::size_t end, std::size_t columns, std::vector<Row>& out);
  void Control(std::string_view parameters, char final_byte);
  std::string Shown(const Row& row) const;

  std::size_t columns_;
  std::size_t rows_;
  DrawnWidths widths_;
  TerminalBehaviour quirks_;
  std::vector<Row> screen_;
  std::vector<Row> history_;
  // The cell of the last character put, for a cluster to go on in.
  std::size_t last_row_ = 0;
  std::size_t last_column_ = 0;
  bool has_last_ = false;
  char32_t last_code_point_ = 0;
  std::int32_t break_state_ = 0;
  std::size_t row_ = 0;
  std::size_t column_ = 0;
  bool pending_ = false;
  bool after_joiner_ = false;
  bool moved_ = false;  // the cursor was moved since the last character put
  std::string partial_;  // an escape sequence or character cut by Feed
  std::string unknown_;
};

}  // namespace ccommit::testing_support
