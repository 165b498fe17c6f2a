#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <span>
#include <string_view>

#include "editor/terminal_traits.hpp"

namespace ccommit {

// How a terminal treats what it has drawn, where real terminals differ: a
// plain description, which the tests' model of a terminal reproduces.
struct TerminalBehaviour {
  // What a resize does to the rows already drawn: cut or pad them, each
  // row as it is (xterm); wrap every line anew, a line being the rows that
  // the terminal wrapped one onto the next (VTE, tmux); or all lines but
  // the cursor's, which is cut or padded (xterm.js); or every row on its
  // own, as the terminal never joins rows it wraps (Emacs term); or the
  // lines above the cursor's, whose rows up to the cursor's are joined into
  // one row, cut, with the cursor on it at its column, the rows after it
  // kept as they are (Konsole).
  enum class Reflow { kNone, kAllLines, kAllButCursorLine, kEachRowApart, kLinesAboveCursor };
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
  // Rows deleted at the screen's top row go into the history (rxvt-unicode,
  // GNU screen, libvterm).
  bool deleted_rows_kept = false;
  // Erasing the whole screen (ESC [ 2 J, or ESC [ J from its top left)
  // first copies its rows, up to the last that is not empty, into the
  // history (tmux).
  bool erased_screen_kept = false;
  // A cursor moved (rather than written) to the column right after a
  // character stands before that character's zero-width parts (combining
  // marks, selectors), so that what is written or erased there takes them
  // away (Emacs term).
  bool marks_after_moved_cursor = false;
  bool operator==(const TerminalBehaviour&) const = default;
};

// One thing in the environment that tells a terminal: a variable that it
// sets, or a value that begins, holds or is a given text.
struct TerminalSign {
  enum class Variable { kNone, kTerm, kKittyWindowId, kVimTerminal, kInsideEmacs, kSty, kNvim,
                        kTmux, kVteVersion, kXtermVersion, kKonsoleVersion };
  enum class Match { kSet, kPrefix, kContains, kEquals };
  Variable variable = Variable::kNone;  // kNone: no sign
  Match match = Match::kSet;
  std::string_view text = {};
};

// The terminals the editor knows.
enum class Terminal {
  kDefault,  // any other: drawn as xterm draws
  kXterm,
  kVte,
  kXtermJs,
  kTmux,
  kGnuScreen,
  kRxvtUnicode,
  kKitty,
  kVimTerminal,
  kNeovimTerminal,
  kEmacsTerm,
  kEmacsVterm,
  kKonsole,
};

// All that is known of one terminal: how it is told, what the editor does
// differently there, what it does differently itself, and which emulator
// configurations of tests/emulators run the editor in it.
//
// What the editor does for a terminal's own ways, always or by its traits,
// carries a comment "Workaround(tag)" (grep for it) that names the unit
// test cases seen to fail without it, and after "emulator:" where it runs
// in a real terminal: erase-ends-wrapped-line (tmux, xterm.js),
// erased-screen-kept (tmux), held-end-cell (rxvt-unicode),
// cursor-below-full-row (GNU screen), deleted-rows-kept (rxvt-unicode, GNU
// screen, libvterm), wide-shift-damage (kitty, Vim), marks-left-by-shift,
// marks-before-change and rows-wrapped-apart (Emacs term),
// cursor-rows-joined (Konsole).
struct TerminalProfile {
  Terminal terminal = Terminal::kDefault;
  std::string_view name = {};
  // Any one of them tells the terminal; none at all when it sets nothing
  // that the others do not (it is then drawn for as the default is).
  std::array<TerminalSign, 2> signs = {};
  TerminalTraits traits = {};
  TerminalBehaviour behaviour = {};
  // What the terminal answers for itself: the start of its answer to
  // XTVERSION, and its kind in the answer to DA2 where that is its own (0
  // where others answer the same).
  std::string_view version_prefix = {};
  std::size_t secondary_kind = 0;
  // A DA2 kind that tells the terminal only when no XTVERSION answer came:
  // one it shares with terminals that name themselves there (VTE 0.70
  // answers 65, as Contour does, but names itself nowhere).
  std::size_t unnamed_secondary_kind = 0;
  // It answers neither XTVERSION nor DA2 (Emacs term): a terminal that
  // answered either is not this one.
  bool answers_neither = false;
  // EMULATOR:CONFIGURATION entries, as tests/emulators/CMakeLists.txt lists
  // them, separated by spaces; empty when none runs there.
  std::string_view emulator_configurations = {};
};

// What the terminal said it is, when asked (XTVERSION and DA2).
struct TerminalAnswers {
  std::optional<std::string> version;  // "tmux 3.3a"
  std::optional<std::size_t> kind;     // the first number of DA2's answer
  bool operator==(const TerminalAnswers&) const = default;
};

// The terminal that `answers` tell, where they tell one: by its own DA2
// kind first (a multiplexer answers DA2 itself, where it may pass XTVERSION
// on to the terminal outside), then by a shared kind with no version, then
// by its version, `environment` choosing
// among the terminals that answer alike (libvterm's); the default for a
// version the editor does not know. None where the answers tell nothing:
// the environment then decides.
std::optional<Terminal> TerminalAnswering(const TerminalAnswers& answers,
                                          const TerminalEnvironment& environment);
// The traits to draw with: those of the terminal that answered, whatever
// the environment, inherited from an outer terminal, names; else those of
// the terminals that the environment tells and that may have answered so
// (a terminal that answered DA2 or XTVERSION with nothing distinctive is
// still not one that answers neither, nor one whose own DA2 kind is
// another), each the safer where they differ.
TerminalTraits TraitsFor(const TerminalAnswers& answers, const TerminalEnvironment& environment);

// Every profile, the default first, in the order of `Terminal`.
std::span<const TerminalProfile> TerminalProfiles();
const TerminalProfile& ProfileOf(Terminal terminal);

// The profile's terminal is told by `environment`.
bool IsToldBy(const TerminalProfile& profile, const TerminalEnvironment& environment);

}  // namespace ccommit
