#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "editor/edit_buffer.hpp"
#include "editor/line_layout.hpp"
#include "editor/screen_frame.hpp"
#include "editor/screen_window.hpp"
#include "editor/terminal_cursor.hpp"
#include "editor/terminal_traits.hpp"

namespace ccommit {

// Turns the prompt and the answer being edited into what to write to the
// terminal, keeping track of what is on the screen and where its cursor is.
// It writes no bytes itself: each call returns them.
//
// The prompt and answer are drawn as one text that wraps over rows of the
// terminal's width, the way the terminal wraps what is written to it, so
// that the final screen is what echoing the same text would give. When they
// need more rows than the screen has, a window of rows around the cursor is
// shown (ScreenWindow), moved without scrolling anything into the
// terminal's history; at the end they are written out once, so that the
// history reads as echo would have left it. Each drawing compares the
// window's rows with what they show and writes only the difference (a row
// that only moved sideways is moved by the terminal), so the bytes written
// for a key are bounded by the screen, and mostly far less, whatever the
// length of the answer.
class ScreenPainter {
 public:
  // The prompt has just been written from the start of a row and the
  // terminal's cursor stands right after it.
  // `traits` tell what the terminal at hand draws differently.
  ScreenPainter(std::string_view prompt, std::size_t width, std::size_t height,
                const TerminalWidths& widths = {}, const TerminalTraits& traits = {});

  // Records that the answer changed as `change` says; drawn by Paint.
  void Note(const EditBuffer::Change& change);
  // Draws what changed since the last call and puts the cursor in place.
  std::string Paint(const EditBuffer& buffer);

  // The terminal draws characters as `widths` says: when that changes the
  // layout, draws the prompt and answer again from where the prompt starts.
  std::string SetWidths(const EditBuffer& buffer, const TerminalWidths& widths);
  // Writes `over` from the first column of the prompt's first row shown
  // (a request whose replies tell where it took the cursor, which must
  // end at that column), then draws the prompt and answer again from there,
  // so that nothing of `over` stays on the screen.
  std::string DrawOverTop(const EditBuffer& buffer, std::string_view over);
  // The terminal is known to draw as `traits` say, from what is drawn next.
  void SetTraits(const TerminalTraits& traits) { cursor_.set_traits(traits); }
  // Clears the screen and draws the prompt and answer from its top (Ctrl-L);
  // for a terminal of `width` columns and `height` rows, when given (a
  // resize not drawn yet).
  std::string ClearAndRedraw(const EditBuffer& buffer);
  std::string ClearAndRedraw(const EditBuffer& buffer, std::size_t width, std::size_t height);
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
  // Leaves the screen, and the terminal's history, as echoing the prompt
  // and answer would have, with the cursor after the answer; with
  // `line_end`, then ends the line. Nothing is drawn afterwards.
  std::string Finish(const EditBuffer& buffer, bool line_end);
  // Moves below what is drawn, to the start of a fresh row (before a stop).
  std::string LeaveBelow(const EditBuffer& buffer);
  // The cursor movement from where it is to the end of what is drawn, for
  // a handler to write when the tool is ended by a signal; changes nothing.
  std::string PartingMove() const;

 private:
  void Refresh(std::string& out, const EditBuffer& buffer);
  std::string DrawAll(const EditBuffer& buffer, std::string out);
  void SetSize(std::size_t width, std::size_t height);

  LineLayout layout_;
  ScreenWindow window_;
  TerminalCursor cursor_;
  bool changed_ = false;  // the answer changed since it was drawn
  // The prompt's first rows, when it is taller than the screen, that
  // writing it scrolled into the terminal's history; never shown again.
  std::size_t scrolled_prompt_rows_ = 0;
};

}  // namespace ccommit
