#include "support/virtual_terminal.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/terminal_profiles.hpp"

namespace ccommit {
namespace {

using testing_support::DrawnWidths;
using testing_support::VirtualTerminal;
using Rows = std::vector<std::string>;

// A terminal of 6 columns and 3 rows that shows "r0", "r1", "r2", the
// cursor on the middle row's "1".
VirtualTerminal ThreeRows() {
  VirtualTerminal terminal(6, 3);
  terminal.Feed("r0\r\nr1\r\nr2\x1b[A\x1b[D");
  return terminal;
}

// What the test terminal does with the sequences that move rows and erase
// parts of them, and what reaches its history.
TEST(VirtualTerminalTest, RowsMovedAndErased) {
  struct Case {
    const char* name;
    std::string bytes;  // fed to ThreeRows()
    Rows screen;
    Rows history;
    std::size_t cursor_column;
  };
  const std::vector<Case> cases = {
      {"insert a line", "\x1b[L", {"r0", "", "r1"}, {}, 0},
      {"insert more lines than there are", "\x1b[9L", {"r0", "", ""}, {}, 0},
      {"delete a line", "\x1b[M", {"r0", "r2", ""}, {}, 0},
      {"delete two lines", "\x1b[2M", {"r0", "", ""}, {}, 0},
      {"erase to the row's end", "\x1b[K", {"r0", "r", "r2"}, {}, 1},
      {"erase to the cursor", "\x1b[1K", {"r0", "", "r2"}, {}, 1},
      {"erase the row", "\x1b[2K", {"r0", "", "r2"}, {}, 1},
      {"erase to the screen's end", "\x1b[J", {"r0", "r", ""}, {}, 1},
      {"erase the screen", "\x1b[2J", {"", "", ""}, {}, 1},
      {"line feeds at the bottom", "\x1b[B\n\nx", {"r2", "", " x"}, {"r0", "r1"}, 2},
      {"reverse index at the top", "\x1b[A\x1bM\x1bM", {"", "", "r0"}, {}, 1},
      {"tab: to the next stop, here the last column", "\tx", {"r0", "r1   x", "r2"}, {}, 5},
  };
  for (const Case& c : cases) {
    VirtualTerminal terminal = ThreeRows();
    terminal.Feed(c.bytes);
    EXPECT_EQ(terminal.unknown(), "") << c.name;
    EXPECT_EQ(terminal.Rows(), c.screen) << c.name;
    EXPECT_EQ(terminal.History(), c.history) << c.name;
    EXPECT_EQ(terminal.cursor_column(), c.cursor_column) << c.name;
  }
}

TEST(VirtualTerminalTest, TranscriptIsTheHistoryThenTheScreen) {
  VirtualTerminal terminal(4, 2);
  terminal.Feed("abcdefghij");
  EXPECT_EQ(terminal.History(), (Rows{"abcd"}));
  EXPECT_EQ(terminal.Transcript(), (Rows{"abcd", "efgh", "ij"}));
}

// The width models of real terminals: where a text puts the cursor, and
// how it fills the rows.
TEST(VirtualTerminalTest, WidthModels) {
  const auto ambiguous_wide = [](char32_t c) -> std::size_t {
    if (c == U'…' || c == U'○') return 2;
    return c >= 0x4E00 && c <= 0x9FFF ? 2 : 1;
  };
  struct Case {
    const char* name;
    DrawnWidths widths;
    std::string text;
    Rows rows;
    std::size_t cursor_column;
  };
  const std::string flag = "\U0001F1E8\U0001F1F3";
  const std::string family = "\U0001F468\u200D\U0001F469";
  const std::vector<Case> cases = {
      {"ambiguous narrow", {}, "ab…○c", {"ab…○c"}, 5},
      {"ambiguous wide", {ambiguous_wide, false}, "ab…○c", {"ab…○", "c"}, 1},
      {"flag per code point", {}, "ab" + flag, {"ab" + flag}, 4},
      {"flag as one cluster", {{}, true}, "ab" + flag + "c", {"ab" + flag + "c"}, 5},
      {"emoji presentation", {{}, true}, "a\u2764\uFE0Fb", {"a\u2764\uFE0Fb"}, 4},
      {"family per code point", {}, family, {family}, 2},
      {"family as one cluster", {{}, true}, family + "x", {family + "x"}, 3},
      {"marks joined", {{}, true}, "e\u0301e\u0301", {"e\u0301e\u0301"}, 2},
      {"wide cluster wraps whole", {{}, true}, "abcde" + flag, {"abcde", flag}, 2},
  };
  for (const Case& c : cases) {
    VirtualTerminal terminal(6, 3, c.widths);
    terminal.Feed(c.text);
    Rows rows = terminal.Rows();
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    EXPECT_EQ(rows, c.rows) << c.name;
    EXPECT_EQ(terminal.cursor_column(), c.cursor_column) << c.name;
  }
}

// What ends a line of wrapped rows in terminals that differ there, and
// what a resize makes of the rows: the rows after each step, a row that
// goes on from the one above marked with '+', and the cursor.
TEST(VirtualTerminalTest, LinesOfWrappedRowsThroughErasesAndResizes) {
  struct Case {
    const char* name;
    TerminalBehaviour quirks;
    std::string bytes;    // fed to a terminal of 4 columns and 4 rows
    std::size_t columns;  // then resized to this
    Rows rows;
    std::size_t cursor_row, cursor_column;
  };
  const TerminalBehaviour tmux = ProfileOf(Terminal::kTmux).behaviour;
  const TerminalBehaviour xterm_js = ProfileOf(Terminal::kXtermJs).behaviour;
  const TerminalBehaviour vte = ProfileOf(Terminal::kVte).behaviour;
  const TerminalBehaviour xterm = ProfileOf(Terminal::kXterm).behaviour;
  const TerminalBehaviour konsole = ProfileOf(Terminal::kKonsole).behaviour;
  const std::vector<Case> cases = {
      {"wrapped text rewrapped", vte, "abcdefghij", 3, {"abc", "+def", "+ghi", "+j"}, 3, 1},
      {"kept, cut", xterm, "abcdefghij", 3, {"abc", "+efg", "+ij", ""}, 2, 2},
      {"erase-character keeps the line", tmux, "abcd \r\x1b[Xef", 6, {"abcdef", "", "", ""}, 0, 6 - 1 + 0},
      {"erasing a row whole ends it", tmux, "abcd \r\x1b[Kef", 6, {"abcd", "ef", "", ""}, 1, 2},
      {"... as does a line feed onto it", xterm_js, "abcdef\x1b[A\r\n", 8, {"abcd", "ef", "", ""}, 1, 0},
      {"the cursor's line kept, others rewrapped", xterm_js, "abcdef\r\nghijk", 2,
       {"ab", "+cd", "+ef", "gh", "+k"}, 4, 1},
      {"the cursor's rows joined into one, cut", konsole, "abcdefghij", 6,
       {"abcdef", "", "", ""}, 0, 2},
      {"... the rows after the cursor's kept", konsole, "abcdefghij\x1b[A", 6,
       {"abcdef", "+ij", "", ""}, 0, 2},
      {"... the lines above wrapped anew", konsole, "abcdef\r\nghijk", 2,
       {"ab", "+cd", "+ef", "gh", ""}, 3, 1},
      {"a wide character that does not fit goes whole", vte, "ab\xe7\x95\x8c", 3,
       {"ab", "+\xe7\x95\x8c", "", ""}, 1, 2},
  };
  for (const Case& c : cases) {
    VirtualTerminal terminal(4, c.rows.size() > 4 ? 5 : 4, {}, c.quirks);
    terminal.Feed(c.bytes);
    terminal.Resize(c.columns, c.rows.size() > 4 ? 5 : 4);
    Rows rows = terminal.Rows();
    for (std::size_t r = 0; r < rows.size(); ++r)
      if (terminal.Continues(r)) rows[r] = "+" + rows[r];
    EXPECT_EQ(rows, c.rows) << c.name;
    EXPECT_EQ(terminal.cursor_row(), c.cursor_row) << c.name;
    EXPECT_EQ(terminal.cursor_column(), c.cursor_column) << c.name;
    EXPECT_EQ(terminal.unknown(), "") << c.name;
  }
}

// A terminal that damages wide characters moved along a row draws them
// twice.
TEST(VirtualTerminalTest, ShiftedWideCharactersDrawnTwice) {
  VirtualTerminal terminal(8, 2, {}, {.shift_damages_wide = true});
  terminal.Feed("a\xe7\x95\x8c" "b\r\x1b[@");
  EXPECT_EQ(terminal.Rows()[0], " a\xe7\x95\x8c\xe7\x95\x8c" "b");
}

// A terminal that keeps an erased screen (tmux) copies its rows, up to the
// last with text, into the history when all of it is erased at once.
TEST(VirtualTerminalTest, ErasedScreenKeptInTheHistory) {
  struct Case {
    const char* name;
    std::string erase;
    Rows history;
  };
  const std::vector<Case> cases = {
      {"erase the screen", "\x1b[2J", {"ab", "cd"}},
      {"erase from the top left", "\x1b[H\x1b[J", {"ab", "cd"}},
      {"erase from a later row", "\x1b[H\x1b[B\x1b[J", {}},
      {"rows blanked one by one", "\x1b[H\x1b[2K\x1b[B\x1b[2K", {}},
  };
  for (const Case& c : cases) {
    VirtualTerminal terminal(4, 4, {}, {.erased_screen_kept = true});
    terminal.Feed("ab\r\ncd\r\n" + c.erase);
    EXPECT_EQ(terminal.History(), c.history) << c.name;
    EXPECT_EQ(terminal.unknown(), "") << c.name;
  }
}

}  // namespace
}  // namespace ccommit
