/*
 * Gathers the environment variables that hint at the terminal and turns them into drawing traits,
 * merging the traits of several candidates into the most cautious mix.
 */
#include "editor/terminal_traits.hpp"

#include <cstdlib>

#include "editor/terminal_profiles.hpp"

namespace ccommit {
namespace {

// How much a shifting lets the terminal move: less is safer.
int Freedom(Shifting shifting) {
  switch (shifting) {
    case Shifting::kAll: return 2;
    case Shifting::kNarrowOnly: return 1;
    case Shifting::kNone: return 0;
  }
  return 0;
}

}  // namespace

TerminalTraits SaferTraits(const TerminalTraits& a, const TerminalTraits& b) {
  // A trait left out here would fall back to its default, the least cautious value. kAll with
  // kNarrowOnly gives kNarrowOnly, and a flag set on either side stays set.
  return {.shifting = Freedom(a.shifting) <= Freedom(b.shifting) ? a.shifting : b.shifting,
          .rows_wrapped_apart = a.rows_wrapped_apart || b.rows_wrapped_apart,
          .deleted_rows_kept = a.deleted_rows_kept || b.deleted_rows_kept,
          .cursor_rows_joined = a.cursor_rows_joined || b.cursor_rows_joined};
}

TerminalTraits TraitsOf(const TerminalEnvironment& environment) {
  // Empty answers leave the choice to the environment alone.
  return TraitsFor({}, environment);
}

TerminalEnvironment CurrentTerminalEnvironment() {
  const char* nvim = std::getenv("NVIM");
  // The pointers refer to the process's own environment, not to copies, so a later setenv may
  // invalidate them.
  return {.term = std::getenv("TERM"),
                   .kitty_window_id = std::getenv("KITTY_WINDOW_ID"),
                   .vim_terminal = std::getenv("VIM_TERMINAL"),
                   .inside_emacs = std::getenv("INSIDE_EMACS"),
                   .sty = std::getenv("STY"),
                   .nvim = nvim ? nvim : std::getenv("NVIM_LISTEN_ADDRESS"),
                   .tmux = std::getenv("TMUX"),
                   .vte_version = std::getenv("VTE_VERSION"),
                   .xterm_version = std::getenv("XTERM_VERSION"),
                   .konsole_version = std::getenv("KONSOLE_VERSION")};
}

}  // namespace ccommit
