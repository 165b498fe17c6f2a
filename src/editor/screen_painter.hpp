#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/edit_buffer.hpp"
#include "editor/line_layout.hpp"
#include "editor/screen_frame.hpp"

namespace ccommit {

// Turns the prompt and the answer being edited into what to write to the
// terminal, keeping track of what is on the screen and where its cursor is.
// It writes no bytes itself: each call returns them.
//
// The prompt and answer are drawn as one text that wraps over rows of the
// terminal's width, the way the terminal wraps what is written to it, so
// that the final screen is what echoing the same text would give. When they
// need more rows than the screen has, a window of rows around the cursor is
// shown, and moved by scrolling the terminal. Each drawing compares the
// window's rows with what they show and writes only the difference (a row
// that only moved sideways is moved by the terminal), so the bytes written
// for a key are bounded by the screen, and mostly far less, whatever the
// length of the answer.
class ScreenPainter {
 public:
  // The prompt has just been written from the start of a row and the
  // terminal's cursor stands right after it.
  ScreenPainter(std::string_view prompt, std::size_t width, std::size_t height,
                const TerminalWidths& widths = {});

  // Records that the answer changed as `change` says; drawn by Paint.
  void Note(const EditBuffer::Change& change);
  // Draws what changed since the last call and puts the cursor in place.
  std::string Paint(const EditBuffer& buffer);

  // The terminal draws characters as `widths` says: when that changes the
  // layout, draws the prompt and answer again from where the prompt starts.
  std::string SetWidths(const EditBuffer& buffer, const TerminalWidths& widths);
  // Clears the screen and draws the prompt and answer from its top (Ctrl-L).
  std::string ClearAndRedraw(const EditBuffer& buffer);
  // Draws the prompt and answer again from the start of the cursor's row,
  // after the screen was used by others (back from a stop), for a
  // terminal of `width` columns and `height` rows.
  std::string RedrawHere(const EditBuffer& buffer, std::size_t width, std::size_t height);
  // The terminal now has `width` columns and `height` rows: draws it all
  // again with no leftovers from the old layout. `reported` is where the
  // terminal said its cursor is after the change (row and column counted
  // from 0), when it said: it tells whether the terminal wrapped the rows
  // already drawn anew, as most do, or kept them as they were, cut or not.
  // Without it, they are taken to be wrapped anew.
  std::string Resize(const EditBuffer& buffer, std::size_t width, std::size_t height,
                     std::optional<ScreenPoint> reported = std::nullopt);
  // Leaves the screen as echoing the prompt and answer would have, with the
  // cursor after the answer; with `line_end`, then ends the line. Nothing is
  // drawn afterwards.
  std::string Finish(const EditBuffer& buffer, bool line_end);
  // Moves below what is drawn, to the start of a fresh row (before a stop).
  std::string LeaveBelow(const EditBuffer& buffer);
  // The cursor movement from where it is to the end of what is drawn, for
  // a handler to write when the tool is ended by a signal; changes nothing.
  std::string PartingMove() const;

 private:
  // The terminal's cursor, on rows of the region (0 is its top row). A
  // terminal that has just filled a row's last column keeps its cursor
  // there until more is written ("pending wrap").
  struct Cursor {
    std::size_t row = 0;
    std::size_t column = 0;
    bool pending_wrap = false;
  };

  std::size_t bottom() const { return top_ + height_ - 1; }
  bool PlaceWindow(ScreenPoint cursor);
  // Moves what the region shows by scrolling the terminal, when the window
  // moved by less than its height. Rows only leave the top for the
  // terminal's history when they carry on what is already there.
  void ScrollWindow(std::string& out, std::string_view answer, std::size_t old_top);
  void Refresh(std::string& out, const EditBuffer& buffer);
  void UpdateRow(std::string& out, std::size_t row, const FrameRow& next);
  void WriteCells(std::string& out, std::size_t row, const FrameRow& cells, std::size_t from,
                  std::size_t to);
  bool IsAt(std::size_t row, std::size_t column) const;
  // Puts the terminal's cursor where writing goes on onto the start of
  // `row`, a row not in the region yet, by the terminal's own wrapping
  // from the row above: at the end of a full row, or at the gap left by a
  // wide character (then the next thing written must not fit in it).
  // False when the row above has nothing.
  bool ContinueOnto(std::string& out, std::size_t row);
  void MoveTo(std::string& out, std::size_t row, std::size_t column);
  void GrowRegion(std::size_t rows);
  std::string DrawAll(const EditBuffer& buffer, std::string out);
  void SetSize(std::size_t width, std::size_t height);

  LineLayout layout_;
  std::size_t width_;
  std::size_t height_;
  std::size_t top_ = 0;          // the layout row shown on the region's top row
  std::size_t region_rows_ = 1;  // rows of the screen that the region holds
  Cursor cursor_;
  std::vector<FrameRow> shown_;  // what each row of the region shows
  bool changed_ = false;         // the answer changed since it was drawn
  // The rows from the prompt's first one that have scrolled off the top
  // into the terminal's history and still show what they hold now: after
  // Enter they are not written again, so the history reads as echo would.
  std::size_t kept_above_ = 0;
  std::size_t earliest_change_ = 0;  // where the answer first changed since Refresh
};

}  // namespace ccommit
