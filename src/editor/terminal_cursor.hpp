#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "editor/row_update.hpp"
#include "editor/screen_frame.hpp"
#include "editor/terminal_traits.hpp"

namespace ccommit {

// The terminal's cursor over the rows that the editor draws on (the
// region: from the prompt's first row down, at most the screen), and what
// those rows show, since where the terminal wraps and where the cursor
// lands after writing depend on it. Every move and write is appended to
// the output given, and the model follows what the terminal does with it.
//
// A terminal that wraps its rows anew on a resize keeps together only the
// rows that it wrapped itself, from the row above as it was written to the
// end; so every row of the prompt and answer after the first is reached by
// writing on from the row above (never by moving the cursor there), and a
// row is never erased whole while text goes on onto it or from it: some
// terminals (tmux, xterm.js) take the erase of a row from its first column
// as the end of the line there (Workaround(erase-ends-wrapped-line)).
class TerminalCursor {
 public:
  // Where the cursor is, on rows of the region (0 is its top row). A
  // terminal that has just filled a row's last column keeps its cursor
  // there until more is written ("pending wrap").
  struct Position {
    std::size_t row = 0;
    std::size_t column = 0;
    bool pending_wrap = false;
    bool operator==(const Position&) const = default;
  };

  explicit TerminalCursor(std::size_t width);

  // The cursor stands at `at`, the region holds `rows` (as many as it has
  // rows) and shows them.
  void Reset(Position at, std::vector<FrameRow> rows);
  // The cursor is at the start of a row with nothing from there on; the
  // region is that row, for rows of `width` columns.
  void ResetHere(std::size_t width);

  std::size_t width() const { return width_; }
  // What the terminal draws differently (which characters insert and
  // delete character may move along a row, whether rows deleted at the
  // screen's top go into its history...); by default, nothing.
  void set_traits(const TerminalTraits& traits) { traits_ = traits; }
  const TerminalTraits& traits() const { return traits_; }
  const Position& position() const { return at_; }
  // The cursor was moved to `at` by what was written apart from this.
  void set_position(Position at) { at_ = at; }
  std::size_t region_rows() const { return rows_.size(); }
  const std::vector<FrameRow>& shown() const { return rows_; }
  // The cursor is where writing at (`row`, `column`) would go.
  bool IsAt(std::size_t row, std::size_t column) const;
  // A row below the region: moving there takes line feeds that may scroll
  // the screen.
  void MoveTo(std::string& out, std::size_t row, std::size_t column);
  // Writes cells [from, to) of `cells` from (`row`, `from`).
  void WriteCells(std::string& out, std::size_t row, const FrameRow& cells, std::size_t from,
                  std::size_t to);
  // Makes `row` show `next`, by the cheapest update found.
  void UpdateRow(std::string& out, std::size_t row, const FrameRow& next);
  void Write(std::string& out, std::size_t row, const RowUpdate& update, const FrameRow& next);
  // Puts the cursor where writing goes on onto the start of `row`, a row
  // not in the region yet, by the terminal's own wrapping from the row
  // above: at the end of a full row, or at the gap left by a wide
  // character (then the next thing written must not fit in it). False
  // when the row above has nothing.
  bool ContinueOnto(std::string& out, std::size_t row);
  // Writes the last character of `row`, a full row of the region, again
  // (with the marks joined to it): the cursor then stands at the row's
  // end, its wrap pending, as after writing up to there. False when the
  // row is not in the region or its last cell is empty.
  bool RewriteLastCell(std::string& out, std::size_t row);
  // At the start of `row` after a full row, a row with nothing on it that
  // the terminal does not hold as going on from the row above: the terminal
  // is made to wrap onto it by a blank written after the full row's end
  // (and erased again, by erase character, ECH, which leaves the row
  // joined), so that no line break splits what it holds as one line. False
  // when that cannot be done from here.
  bool WrapOnto(std::string& out, std::size_t row);
  // The terminal holds `row` as going on from the row above: it wrapped
  // onto it itself, and nothing broke the two apart since.
  bool Joined(std::size_t row) const { return row < joined_.size() && joined_[row]; }
  // With the region holding the whole screen, its top row at the screen's:
  // `count` (less than the region's rows) rows inserted (IL, ESC [ n L) or
  // deleted (DL, ESC [ n M) there, the rows after them moved down or up. Rows
  // pushed off the bottom, or deleted, are lost, not kept in the terminal's
  // history. The cursor ends at the region's top left.
  void InsertLinesAtTop(std::string& out, std::size_t count);
  void DeleteLinesAtTop(std::string& out, std::size_t count);

 private:
  void GrowRegion(std::size_t rows);
  // The blank cell at the end of `row` that the character before it may
  // hold, where it stands once `update` has shifted the row. rxvt-unicode
  // keeps the cell that a wide character left empty at a row's end, when it
  // did not fit there, as part of the character before that cell, and
  // erases that character when the cell is written: such a write begins
  // with that character instead. Workaround(held-end-cell): fails without
  // it: PainterTest.RandomEditsKeepTheScreenExact (end cell held),
  // PainterTest.HistoryHoldsTheAnswerOnce (as rxvt-unicode); emulator:
  // urxvt:default.
  std::optional<std::size_t> HeldEndCell(std::size_t row, const RowUpdate& update) const;
  // Erases `row` from `column` to its end, as a row that nothing goes on
  // onto or from once it is empty.
  void EraseToEnd(std::string& out, std::size_t row, std::size_t column);
  // A row that has text and is not joined to the row above: its first
  // character written again by wrapping onto it from there.
  void Rejoin(std::string& out, std::size_t row);

  std::size_t width_;
  Position at_;
  std::vector<FrameRow> rows_;  // what each row of the region shows
  std::vector<bool> joined_;    // ... and whether it goes on from the row above
  TerminalTraits traits_;
};

}  // namespace ccommit
