#include "editor/terminal_traits.hpp"

#include <gtest/gtest.h>

#include <string>

#include "editor/terminal_profiles.hpp"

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
    {"Konsole", {.term = "xterm-256color", .konsole_version = "221203"},
     {.cursor_rows_joined = true}},
};

TEST(TerminalTraits, AreToldByWhatTheTerminalPutsInTheEnvironment) {
  for (const TraitsCase& c : kTraitsCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TraitsOf(c.environment), c.expected);
  }
}

// A terminal inside another shows the signs of both: the editor does what
// is safe in either.
TEST(TerminalTraits, OfATerminalInsideAnotherAreTheSaferOfBoth) {
  const TerminalEnvironment screen_in_kitty{
      .term = "screen", .kitty_window_id = "1", .sty = "1.pts-0.host"};
  EXPECT_EQ(TraitsOf(screen_in_kitty),
            (TerminalTraits{.shifting = Shifting::kNarrowOnly, .deleted_rows_kept = true}));
  const TerminalEnvironment term_in_vim{.term = "eterm-color", .vim_terminal = "900"};
  EXPECT_EQ(TraitsOf(term_in_vim), (TerminalTraits{.shifting = Shifting::kNone,
                                                   .rows_wrapped_apart = true,
                                                   .deleted_rows_kept = true}));
}

// An environment where only `sign` shows, with a value that shows it.
struct SignedEnvironment {
  explicit SignedEnvironment(const TerminalSign& sign) {
    switch (sign.match) {
      case TerminalSign::Match::kSet: value = "1"; break;
      case TerminalSign::Match::kPrefix: value = std::string(sign.text) + "-256color"; break;
      case TerminalSign::Match::kContains: value = "29.1" + std::string(sign.text) + "0.96"; break;
      case TerminalSign::Match::kEquals: value = std::string(sign.text); break;
    }
    const char* v = value.c_str();
    switch (sign.variable) {
      case TerminalSign::Variable::kNone: break;
      case TerminalSign::Variable::kTerm: environment.term = v; break;
      case TerminalSign::Variable::kKittyWindowId: environment.kitty_window_id = v; break;
      case TerminalSign::Variable::kVimTerminal: environment.vim_terminal = v; break;
      case TerminalSign::Variable::kInsideEmacs: environment.inside_emacs = v; break;
      case TerminalSign::Variable::kSty: environment.sty = v; break;
      case TerminalSign::Variable::kNvim: environment.nvim = v; break;
      case TerminalSign::Variable::kTmux: environment.tmux = v; break;
      case TerminalSign::Variable::kVteVersion: environment.vte_version = v; break;
      case TerminalSign::Variable::kXtermVersion: environment.xterm_version = v; break;
      case TerminalSign::Variable::kKonsoleVersion: environment.konsole_version = v; break;
    }
  }
  std::string value;
  TerminalEnvironment environment;
};

// Each sign of a profile alone tells its terminal, and gives the traits
// of its profile.
TEST(TerminalProfiles, EachSignTellsItsTerminal) {
  for (const TerminalProfile& profile : TerminalProfiles()) {
    for (const TerminalSign& sign : profile.signs) {
      if (sign.variable == TerminalSign::Variable::kNone) continue;
      SCOPED_TRACE(std::string(profile.name) + " by " + std::string(sign.text));
      const SignedEnvironment signed_environment(sign);
      EXPECT_TRUE(IsToldBy(profile, signed_environment.environment));
      EXPECT_EQ(TraitsOf(signed_environment.environment), profile.traits);
    }
  }
}

TEST(TerminalProfiles, AreIndexedByTheirTerminal) {
  for (const TerminalProfile& profile : TerminalProfiles())
    EXPECT_EQ(&ProfileOf(profile.terminal), &profile) << profile.name;
  EXPECT_EQ(TerminalProfiles().front().traits, TerminalTraits{});
  EXPECT_FALSE(IsToldBy(TerminalProfiles().front(), {.term = "xterm-256color"}));
}

// What the editor does differently in a terminal answers what the terminal
// does differently: the tests' model of each terminal then meets the
// editor as the program would.
TEST(TerminalProfiles, TraitsAnswerTheBehaviour) {
  using Reflow = TerminalBehaviour::Reflow;
  for (const TerminalProfile& profile : TerminalProfiles()) {
    SCOPED_TRACE(profile.name);
    const TerminalBehaviour& behaviour = profile.behaviour;
    EXPECT_EQ(profile.traits.deleted_rows_kept, behaviour.deleted_rows_kept);
    EXPECT_EQ(profile.traits.rows_wrapped_apart, behaviour.reflow == Reflow::kEachRowApart);
    EXPECT_EQ(profile.traits.cursor_rows_joined, behaviour.reflow == Reflow::kLinesAboveCursor);
    if (behaviour.shift_damages_wide) {
      EXPECT_NE(profile.traits.shifting, Shifting::kAll);
    }
  }
}

}  // namespace
}  // namespace ccommit

namespace ccommit {
namespace {

// A terminal that answers for itself is known by its answer, whatever the
// environment it inherited says; the environment decides only where the
// answers leave a choice, or where nothing answered.
struct AnswersCase {
  const char* name;
  TerminalAnswers answers;
  TerminalEnvironment environment;
  std::optional<Terminal> terminal;
};

const TerminalEnvironment kInsideEmacsTerm{.term = "xterm-256color",
                                           .inside_emacs = "28.2,term:0.96"};

const AnswersCase kAnswersCases[] = {
    {"tmux started inside Emacs term", {"tmux 3.3a", 84}, kInsideEmacsTerm, Terminal::kTmux},
    {"tmux's version alone", {"tmux 3.3a", std::nullopt}, kInsideEmacsTerm, Terminal::kTmux},
    {"tmux's kind alone", {std::nullopt, 84}, {.sty = "1.pts"}, Terminal::kTmux},
    {"xterm started from an Emacs shell", {"XTerm(379)", 41}, kInsideEmacsTerm, Terminal::kXterm},
    {"GNU screen in xterm: its own kind tells, not the version passed on",
     {"XTerm(379)", 83}, {}, Terminal::kGnuScreen},
    {"ssh from kitty into tmux", {"tmux 3.4", 84}, {.kitty_window_id = "3"}, Terminal::kTmux},
    {"kitty", {"kitty(0.26.5)", 1}, {}, Terminal::kKitty},
    {"VTE by its kind", {std::nullopt, 61}, {}, Terminal::kVte},
    {"VTE 0.70 by its older kind, named nowhere", {std::nullopt, 65}, {}, Terminal::kVte},
    {"Contour: VTE's older kind, but named", {"contour 0.4.3.6442", 65}, {}, Terminal::kDefault},
    {"rxvt-unicode by its kind", {std::nullopt, 85}, {}, Terminal::kRxvtUnicode},
    {"libvterm in Vim", {"libvterm(0.3)", 0}, {.vim_terminal = "900"}, Terminal::kVimTerminal},
    {"libvterm in neovim", {"libvterm(0.3)", 0}, {.nvim = "/run/nvim"}, Terminal::kNeovimTerminal},
    {"libvterm in Emacs vterm", {"libvterm(0.3)", 0}, {.inside_emacs = "vterm"},
     Terminal::kEmacsVterm},
    {"Konsole: its kind is shared, its version tells", {"Konsole 22.12.3", 1}, {},
     Terminal::kKonsole},
    {"Konsole started from an Emacs shell", {"Konsole 22.12.3", 1}, kInsideEmacsTerm,
     Terminal::kKonsole},
    {"a terminal the editor does not know", {"WezTerm 20240203", 1}, kInsideEmacsTerm,
     Terminal::kDefault},
    {"a kind shared by many: the environment decides", {std::nullopt, 1},
     {.kitty_window_id = "3"}, std::nullopt},
    {"nothing answered (Emacs term)", {}, kInsideEmacsTerm, std::nullopt},
};

TEST(TerminalAnswers, TellTheTerminalBeforeTheEnvironment) {
  for (const AnswersCase& c : kAnswersCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TerminalAnswering(c.answers, c.environment), c.terminal);
    EXPECT_EQ(TraitsFor(c.answers, c.environment),
              c.terminal ? ProfileOf(*c.terminal).traits : TraitsOf(c.environment));
  }
  // tmux inside Emacs term is drawn for as tmux: its rows are joined.
  EXPECT_FALSE(TraitsFor({"tmux 3.3a", 84}, kInsideEmacsTerm).rows_wrapped_apart);
  EXPECT_TRUE(TraitsFor({}, kInsideEmacsTerm).rows_wrapped_apart);
}

// An answer that tells no terminal still rules out those it cannot come
// from: one that answers neither request (Emacs term), one whose own DA2
// kind is another (GNU screen). Their variables, inherited, then count for
// nothing: VS Code's terminal (DA2 kind 0, no version) from an Emacs shell
// is drawn for as the default.
TEST(TerminalAnswers, RuleOutTheTerminalsTheyCannotComeFrom) {
  const TerminalTraits kDefaultTraits = ProfileOf(Terminal::kDefault).traits;
  EXPECT_EQ(TraitsFor({std::nullopt, 0}, kInsideEmacsTerm), kDefaultTraits);
  EXPECT_EQ(TraitsFor({std::nullopt, 1}, {.sty = "1.pts"}), kDefaultTraits);
  const TerminalEnvironment kitty_inside_emacs{.kitty_window_id = "3",
                                               .inside_emacs = "28.2,term:0.96"};
  EXPECT_EQ(TraitsFor({std::nullopt, 1}, kitty_inside_emacs), ProfileOf(Terminal::kKitty).traits);
}

}  // namespace
}  // namespace ccommit
