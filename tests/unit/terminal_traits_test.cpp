#include "editor/terminal_traits.hpp"

#include <gtest/gtest.h>

namespace ccommit {
namespace {

struct TraitsCase {
  const char* name;
  TerminalEnvironment environment;
  TerminalTraits expected;
};

const TraitsCase kTraitsCases[] = {
    {"xterm", {"xterm-256color"}, {}},
    {"no TERM", {}, {}},
    {"rxvt-unicode", {"rxvt-unicode-256color"}, {Shifting::kAll, false, true}},
    {"kitty by TERM", {"xterm-kitty"}, {Shifting::kNarrowOnly, false}},
    {"kitty by its window id (TERM set by the user)", {"xterm-256color", "1"},
     {Shifting::kNarrowOnly, false}},
    {"Vim's terminal", {"xterm-256color", nullptr, "900"}, {Shifting::kNarrowOnly, false, true}},
    {"GNU screen", {"screen.xterm-256color", nullptr, nullptr, nullptr, "123.pts-0.host"},
     {Shifting::kAll, false, true}},
    {"neovim's terminal", {"xterm-256color", nullptr, nullptr, nullptr, nullptr, "/run/nvim.sock"},
     {Shifting::kAll, false, true}},
    {"tmux (TERM as GNU screen's, no STY)", {"screen-256color"}, {}},
    {"Emacs term", {"eterm-color", nullptr, nullptr, "28.2,term:0.96"}, {Shifting::kNone, true}},
    {"Emacs term with TERM changed", {"xterm", nullptr, nullptr, "29.1,term:0.96"},
     {Shifting::kNone, true}},
    // Emacs vterm is libvterm, as neovim's terminal is.
    {"Emacs vterm", {"xterm-256color", nullptr, nullptr, "vterm"}, {Shifting::kAll, false, true}},
    {"Emacs shell mode, no terminal emulation", {"dumb", nullptr, nullptr, "28.2,comint"}, {}},
};

TEST(TerminalTraits, AreToldByWhatTheTerminalPutsInTheEnvironment) {
  for (const TraitsCase& c : kTraitsCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TraitsOf(c.environment), c.expected);
  }
}

}  // namespace
}  // namespace ccommit
