#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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

// How a terminal treats the rows it wrapped, where real terminals differ.
struct TerminalQuirks {
  // What a resize does to the rows already drawn: cut or pad them, each
  // row as it is (xterm); wrap every line anew, a line being the rows that
  // the terminal wrapped one onto the next (VTE, tmux); or all lines but
  // the cursor's, which is cut or padded (xterm.js); or every row on its
  // own, as the terminal never joins rows it wraps (Emacs term).
  enum class Reflow { kNone, kAllLines, kAllButCursorLine, kEachRowApart };
  Reflow reflow = Reflow::kNone;
  // Erasing a row from its first column (ESC [ K, ESC [ J, ESC [ 2 K, or
  // ESC [ n X over the whole row) ends the line before the row and the one
  // after it (as tmux does; xterm.js the one before), and a line feed onto
  // a row ends the line before it (xterm.js).
  bool erase_ends_line = false;
  // Insert and delete character draw a wide character they move along the
  // row twice (as kitty and Vim's terminal show it).
  bool shift_damages_wide = false;
  // A cursor right after a line that a resize made end with a full row goes
  // to the start of the next row (GNU screen), not to the full row's end.
  bool cursor_after_full_row_below = false;
  // The cells that a wide character did not fit in at a row's end belong to
  // the character before them, which goes when one of them is written
  // (rxvt-unicode).
  bool holds_end_cell = false;
  // Rows deleted at the screen's top row go into the history (rxvt-unicode).
  bool deleted_rows_kept = false;
};

// A small model of a terminal's screen, enough to check what the line
// editor draws: characters with their widths, code point by code point as
// terminals without grapheme support do (wide ones wrap whole to the next
// row, zero-width ones join the cell before, a code point after a
// zero-width joiner shares its cell) or as `DrawnWidths` says,
// automatic wrapping with the pending wrap of the last column, which rows
// were wrapped one onto the next (a line), resizes as `TerminalQuirks`
// says, scrolling at the bottom into a history, CR, LF, and the sequences
// ESC [ n A/B/C/D, K, 1K, 2K, J, H, 2J, m, n @ (insert cells), n P
// (delete cells), n X (erase cells), n L (insert lines), n M (delete
// lines) and ESC M (reverse index). Anything else is noted in unknown(),
// which the tests check.
class VirtualTerminal {
 public:
  VirtualTerminal(std::size_t columns, std::size_t rows, DrawnWidths widths = {},
                  TerminalQuirks quirks = {});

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
  // deleting lines add nothing to it.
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
  void Shift(std::size_t count, bool insert);
  void Reflow(std::size_t columns, bool keep_cursor_line);
  void Control(std::string_view parameters, char final_byte);
  std::string Shown(const Row& row) const;

  std::size_t columns_;
  std::size_t rows_;
  DrawnWidths widths_;
  TerminalQuirks quirks_;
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
  std::string partial_;  // an escape sequence or character cut by Feed
  std::string unknown_;
};

}  // namespace ccommit::testing_support
