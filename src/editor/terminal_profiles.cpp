/*
 * Works out which terminal emulator the editor is talking to and which traits to draw with. A
 * constant table holds one profile per known terminal, and the lookups weigh two kinds of evidence
 * against it: what the terminal answered about itself and what the environment variables show. An
 * answer that settles the terminal decides alone. Until then, the traits of the profiles that the
 * environment points to, and that the answers so far do not rule out, are combined. Nothing here
 * keeps state, so the same answers and environment give the same result, and a caller can ask
 * again when a further reply arrives.
 */
#include "editor/terminal_profiles.hpp"

namespace ccommit {
namespace {

using Variable = TerminalSign::Variable;
using Match = TerminalSign::Match;
using Reflow = TerminalBehaviour::Reflow;

// What libvterm does (neovim's and Vim's terminals, Emacs vterm): rows
// deleted at the screen's top go into the history. Its resize is taken to
// cut or pad the rows, as the editor may meet either.
constexpr TerminalBehaviour kLibvterm{.deleted_rows_kept = true};

// The order of the entries matters twice: ProfileOf indexes the table by enumerator, and where
// several entries fit an answer the earlier one is preferred, as with the three that share the
// prefix "libvterm(". The lookups below choose by signs, version prefix and kinds, and TraitsFor
// hands out `traits`; `behaviour` and `emulator_configurations` take no part in the choice.
constexpr std::array kProfiles{
    TerminalProfile{
        .terminal = Terminal::kDefault,
        .name = "default",
    },
    TerminalProfile{
        .terminal = Terminal::kXterm,
        .name = "xterm",
        .signs = {{{.variable = Variable::kXtermVersion}}},
        .version_prefix = "XTerm(",
    },
    TerminalProfile{
        .terminal = Terminal::kVte,
        .name = "VTE",
        .signs = {{{.variable = Variable::kVteVersion}}},
        .behaviour = {.reflow = Reflow::kAllLines},
        .version_prefix = "VTE(",
        .secondary_kind = 61,
        .unnamed_secondary_kind = 65,  // as VTE 0.70 answers
        .emulator_configurations = "vte:ambiguous1 vte:ambiguous2",
    },
    // Its hosts (editors, browsers) set nothing in common.
    TerminalProfile{
        .terminal = Terminal::kXtermJs,
        .name = "xterm.js",
        .behaviour = {.reflow = Reflow::kAllButCursorLine, .erase_ends_line = true},
        .emulator_configurations = "xtermjs:unicode6 xtermjs:unicode11",
    },
    TerminalProfile{
        .terminal = Terminal::kTmux,
        .name = "tmux",
        .signs = {{{.variable = Variable::kTmux},
                   {.variable = Variable::kTerm, .match = Match::kPrefix, .text = "tmux"}}},
        .behaviour = {.reflow = Reflow::kAllLines,
                      .erase_ends_line = true,
                      .erased_screen_kept = true},
        .version_prefix = "tmux ",
        .secondary_kind = 84,
        .emulator_configurations = "tmux:default",
    },
    TerminalProfile{
        .terminal = Terminal::kGnuScreen,
        .name = "GNU screen",
        .signs = {{{.variable = Variable::kSty}}},
        .traits = {.deleted_rows_kept = true},
        .behaviour = {.reflow = Reflow::kAllLines,
                      .cursor_after_full_row_below = true,
                      .deleted_rows_kept = true},
        .secondary_kind = 83,
        .emulator_configurations = "screen:cjkwidth-off screen:cjkwidth-on",
    },
    TerminalProfile{
        .terminal = Terminal::kRxvtUnicode,
        .name = "rxvt-unicode",
        .signs = {{{.variable = Variable::kTerm, .match = Match::kPrefix, .text = "rxvt-unicode"}}},
        .traits = {.deleted_rows_kept = true},
        .behaviour = {.holds_end_cell = true, .deleted_rows_kept = true},
        .secondary_kind = 85,
        .emulator_configurations = "urxvt:default",
    },
    TerminalProfile{
        .terminal = Terminal::kKitty,
        .name = "kitty",
        .signs = {{{.variable = Variable::kTerm, .match = Match::kPrefix, .text = "xterm-kitty"},
                   {.variable = Variable::kKittyWindowId}}},
        .traits = {.shifting = Shifting::kNarrowOnly},
        .behaviour = {.reflow = Reflow::kAllLines, .shift_damages_wide = true},
        .version_prefix = "kitty(",
    },
    TerminalProfile{
        .terminal = Terminal::kVimTerminal,
        .name = "Vim's terminal",
        .signs = {{{.variable = Variable::kVimTerminal}}},
        .traits = {.shifting = Shifting::kNarrowOnly, .deleted_rows_kept = true},
        .behaviour = {.shift_damages_wide = true, .deleted_rows_kept = true},
        .version_prefix = "libvterm(",
        .emulator_configurations = "vim:default",
    },
    TerminalProfile{
        .terminal = Terminal::kNeovimTerminal,
        .name = "neovim's terminal",
        .signs = {{{.variable = Variable::kNvim}}},
        .traits = {.deleted_rows_kept = true},
        .behaviour = kLibvterm,
        .version_prefix = "libvterm(",
        .emulator_configurations = "nvim:default",
    },
    TerminalProfile{
        .terminal = Terminal::kEmacsTerm,
        .name = "Emacs term",
        .signs = {{{.variable = Variable::kTerm, .match = Match::kPrefix, .text = "eterm"},
                   {.variable = Variable::kInsideEmacs,
                    .match = Match::kContains,
                    .text = ",term:"}}},
        .traits = {.shifting = Shifting::kNone, .rows_wrapped_apart = true},
        .behaviour = {.reflow = Reflow::kEachRowApart, .marks_after_moved_cursor = true},
        .answers_neither = true,
        .emulator_configurations = "emacs-term:default",
    },
    TerminalProfile{
        .terminal = Terminal::kEmacsVterm,
        .name = "Emacs vterm",
        .signs = {{{.variable = Variable::kInsideEmacs, .match = Match::kEquals, .text = "vterm"}}},
        .traits = {.deleted_rows_kept = true},
        .behaviour = kLibvterm,
        .version_prefix = "libvterm(",
        .emulator_configurations = "emacs-vterm:default",
    },
    // Its DA2 kind, 1, is shared with others: its version tells it.
    TerminalProfile{
        .terminal = Terminal::kKonsole,
        .name = "Konsole",
        .signs = {{{.variable = Variable::kKonsoleVersion}}},
        .traits = {.cursor_rows_joined = true},
        .behaviour = {.reflow = Reflow::kLinesAboveCursor},
        .version_prefix = "Konsole ",
        .emulator_configurations = "konsole:default",
    },
};

// Evaluated at compile time by the assertion below, so an entry inserted at the wrong place stops
// the build instead of giving a terminal its neighbour's traits.
constexpr bool InTerminalOrder() {
  for (std::size_t i = 0; i < kProfiles.size(); ++i)
    if (static_cast<std::size_t>(kProfiles[i].terminal) != i) return false;
  return true;
}
static_assert(InTerminalOrder(), "kProfiles is indexed by Terminal");

// Null means that the variable is not set, and also that the sign names none, so such a sign never
// shows. The pointer is the environment's own and is not copied.
const char* ValueOf(TerminalSign::Variable variable, const TerminalEnvironment& environment) {
  switch (variable) {
    case Variable::kNone: return nullptr;
    case Variable::kTerm: return environment.term;
    case Variable::kKittyWindowId: return environment.kitty_window_id;
    case Variable::kVimTerminal: return environment.vim_terminal;
    case Variable::kInsideEmacs: return environment.inside_emacs;
    case Variable::kSty: return environment.sty;
    case Variable::kNvim: return environment.nvim;
    case Variable::kTmux: return environment.tmux;
    case Variable::kVteVersion: return environment.vte_version;
    case Variable::kXtermVersion: return environment.xterm_version;
    case Variable::kKonsoleVersion: return environment.konsole_version;
  }
  return nullptr;
}

// An unset variable fails each kind of match, while kSet accepts a variable that is set to an
// empty text. With kPrefix, a TERM of "tmux-256color" shows the sign "tmux".
bool Shows(const TerminalSign& sign, const TerminalEnvironment& environment) {
  const char* value = ValueOf(sign.variable, environment);
  if (value == nullptr) return false;
  const std::string_view text = value;
  switch (sign.match) {
    case Match::kSet: return true;
    case Match::kPrefix: return text.starts_with(sign.text);
    case Match::kContains: return text.find(sign.text) != std::string_view::npos;
    case Match::kEquals: return text == sign.text;
  }
  return false;
}

}  // namespace

std::span<const TerminalProfile> TerminalProfiles() { return kProfiles; }

// Indexes directly without a bounds check: `terminal` must have its entry in the table.
const TerminalProfile& ProfileOf(Terminal terminal) {
  return kProfiles[static_cast<std::size_t>(terminal)];
}

// One sign that shows is enough. A profile listing no signs, such as xterm.js, is never told by
// the environment, only by an answer if at all.
bool IsToldBy(const TerminalProfile& profile, const TerminalEnvironment& environment) {
  for (const TerminalSign& sign : profile.signs)
    if (Shows(sign, environment)) return true;
  return false;
}

namespace {

// Whether the profile's terminal may have given `answers`.
bool MayHaveAnswered(const TerminalProfile& profile, const TerminalAnswers& answers) {
  // Without any answer nothing can be ruled out, not even a terminal that never answers.
  if (!answers.kind && !answers.version) return true;
  if (profile.answers_neither) return false;
  // A `secondary_kind` of 0 means that the profile claims no particular kind, so it stays
  // possible. With kind 1, tmux (84) is ruled out but kitty, which states none, is not.
  return !answers.kind || profile.secondary_kind == 0 || profile.secondary_kind == *answers.kind;
}

}  // namespace

// Tries the evidence from strongest to weakest: the kind, then the kind in the absence of a
// version, then the version. Nothing is returned only when no version came and the kind is
// missing, 0 or unknown to the table.
std::optional<Terminal> TerminalAnswering(const TerminalAnswers& answers,
                                          const TerminalEnvironment& environment) {
  // Kind 0 is skipped because it would equal the unset field of profiles that claim no kind. A
  // matching kind wins even over a version that names another terminal.
  if (answers.kind && *answers.kind != 0)
    for (const TerminalProfile& profile : kProfiles)
      if (profile.secondary_kind == *answers.kind) return profile.terminal;
  // This kind counts only while no version has come: 65 alone gives VTE, but 65 with a version is
  // decided by the prefixes below.
  if (answers.kind && *answers.kind != 0 && !answers.version)
    for (const TerminalProfile& profile : kProfiles)
      if (profile.unnamed_secondary_kind == *answers.kind) return profile.terminal;
  if (!answers.version) return std::nullopt;
  std::optional<Terminal> first;
  for (const TerminalProfile& profile : kProfiles) {
    // An empty prefix has to be passed over, as every text starts with it.
    if (profile.version_prefix.empty() || !answers.version->starts_with(profile.version_prefix))
      continue;
    // The environment separates terminals that share a prefix: "libvterm(" with only neovim's
    // variable set gives neovim's terminal, and with none of their signs the first entry, Vim's
    // terminal.
    if (IsToldBy(profile, environment)) return profile.terminal;
    if (!first) first = profile.terminal;
  }
  // A version that fits no prefix is still an answer: it yields kDefault, not nothing, so
  // TraitsFor no longer consults the environment.
  return first ? *first : Terminal::kDefault;
}

TerminalTraits TraitsFor(const TerminalAnswers& answers, const TerminalEnvironment& environment) {
  if (const std::optional<Terminal> terminal = TerminalAnswering(answers, environment))
    return ProfileOf(*terminal).traits;
  // Several profiles can be told at once, since variables are inherited by a terminal started
  // inside another: with both tmux's and kitty's set and no answer yet, the traits of both go
  // through SaferTraits, starting from the default's.
  TerminalTraits traits = ProfileOf(Terminal::kDefault).traits;
  for (const TerminalProfile& profile : kProfiles)
    if (IsToldBy(profile, environment) && MayHaveAnswered(profile, answers))
      traits = SaferTraits(traits, profile.traits);
  return traits;
}

}  // namespace ccommit
