#pragma once

// What the line editor's fuzz targets check of the test terminal's screen:
// the bytes written, and the prompt and answer shown as echo shows them.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "editor/edit_buffer.hpp"
#include "editor/line_layout.hpp"
#include "editor/terminal_profiles.hpp"
#include "fuzz_support.hpp"
#include "support/shown_text.hpp"
#include "support/virtual_terminal.hpp"

namespace fuzz {

using ccommit::EditBuffer;
using ccommit::testing_support::Shown;
using ccommit::testing_support::VirtualTerminal;

// As tmux draws, but for its copy of a screen erased whole into its
// history: Ctrl-L erases the screen so, as `clear` does, and tmux keeps
// what was there, which the history checks here do not expect.
inline ccommit::TerminalBehaviour TmuxKeepingNoClearedScreen() {
  ccommit::TerminalBehaviour behaviour = ccommit::ProfileOf(ccommit::Terminal::kTmux).behaviour;
  behaviour.erased_screen_kept = false;
  return behaviour;
}

inline constexpr std::string_view kPrompt = "说明本次提交的影响范围(必填): ";
inline const std::vector<std::string> kEarlier = {"L0", "L1"};  // written before the prompt

// What the history may hold after a resize: rows that the new wrapping
// pushed off the screen's top stay there as they were, and the rows above
// the prompt may follow.
inline std::vector<std::string> AboveAfterResize(const VirtualTerminal& terminal) {
  std::vector<std::string> above = terminal.History();
  for (const std::string& shown : terminal.Rows()) above.push_back(shown);
  return above;
}

// What is written is valid UTF-8 with no raw control but ESC, CR and LF.
inline void CheckOutput(std::string_view out) {
  for (std::string_view rest = out; !rest.empty();) {
    const fuzz::Character c = fuzz::DecodeFront(rest);
    FUZZ_CHECK(c.length != 0);
    FUZZ_CHECK(c.code_point >= 0x20 || c.code_point == 0x1B || c.code_point == '\r' ||
               c.code_point == '\n');
    FUZZ_CHECK(c.code_point != 0x7F && !(c.code_point >= 0x80 && c.code_point <= 0x9F));
    rest.remove_prefix(c.length);
  }
}

// The rows of the prompt and answer written out plainly, on a terminal of
// `width` columns.
inline std::vector<std::string> Echoed(std::string_view answer, std::size_t width) {
  VirtualTerminal echo(width, 4);
  echo.Feed(std::string(kPrompt) + Shown(answer));
  return echo.Transcript();
}

// Rows of the history are those of `before` (the lines written before the
// prompt, and the prompt's first rows when writing it alone scrolled them
// off), in their order, or blank rows that were above the prompt.
inline void CheckHistory(const std::vector<std::string>& history, const std::vector<std::string>& before) {
  for (std::size_t i = 0; i < history.size(); ++i)
    FUZZ_CHECK(history[i].empty() || (i < before.size() && history[i] == before[i]));
}

inline void CheckScreen(const VirtualTerminal& terminal, const EditBuffer& buffer, std::size_t width,
                 const std::vector<std::string>& before) {
  FUZZ_CHECK(terminal.unknown().empty());
  CheckHistory(terminal.History(), before);
  const std::vector<std::string> echoed = Echoed(buffer.text(), width);
  ccommit::LineLayout layout(kPrompt, width);
  const ccommit::ScreenPoint cursor = layout.CursorAt(buffer.text(), buffer.cursor());
  // At the start of a row after a full one, the terminal may keep its
  // cursor at the full row's end (its pending wrap), as echo does.
  const bool pending = terminal.pending_wrap();
  const std::size_t row = terminal.cursor_row() + (pending ? 1 : 0);
  FUZZ_CHECK((pending ? 0 : terminal.cursor_column()) == cursor.column);
  const std::vector<std::string> rows = terminal.Rows();
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (r + cursor.row < row) continue;  // above the prompt
    const std::size_t echoed_row = r + cursor.row - row;
    FUZZ_CHECK(rows[r] == (echoed_row < echoed.size() ? echoed[echoed_row] : ""));
    if (r > 0 && echoed_row > 0 && echoed_row < echoed.size() && !rows[r].empty())
      FUZZ_CHECK(terminal.Continues(r));
  }
}

// After Enter: the history and the screen read as the earlier lines (or
// blank rows) and then the prompt and answer once, as echo writes them.
// `above` what the history may hold before the prompt: after a redraw,
// the prompt's rows that writing it scrolled off are in it once more.
inline void CheckFinished(const VirtualTerminal& terminal, const EditBuffer& buffer, std::size_t width,
                   const std::vector<std::string>& above) {
  FUZZ_CHECK(terminal.unknown().empty());
  const std::vector<std::string> all = terminal.Transcript();
  const std::vector<std::string> echoed = Echoed(buffer.text(), width);
  FUZZ_CHECK(all.size() >= echoed.size());
  const std::size_t before = all.size() - echoed.size();
  CheckHistory(std::vector<std::string>(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(before)),
               above);
  FUZZ_CHECK(std::equal(echoed.begin(), echoed.end(), all.begin() + static_cast<std::ptrdiff_t>(before)));
  FUZZ_CHECK(terminal.cursor_column() == 0 && !terminal.pending_wrap());
}

}  // namespace fuzz
