#pragma once

#include "editor/row_update.hpp"

namespace ccommit {

// What the terminal at hand is known to draw differently from the others,
// told by what it puts in the environment of the programs it runs.
struct TerminalTraits {
  // Which characters insert and delete character (ICH, DCH) may move along
  // a row.
  Shifting shifting = Shifting::kAll;
  // The terminal never joins the rows it wraps: a resize wraps each of
  // them anew on its own (Emacs term).
  bool rows_wrapped_apart = false;
  // Rows deleted at the screen's top (DL, ESC [ n M) go into the terminal's
  // history, as if scrolled off (rxvt-unicode, GNU screen, and libvterm:
  // neovim's and Vim's terminals, Emacs vterm).
  bool deleted_rows_kept = false;
  // A resize to another width joins the rows of the cursor's line, up to
  // the cursor's, into one row, not wrapped anew, with the cursor on it at
  // its column; the rows of the lines above are wrapped anew (Konsole).
  bool cursor_rows_joined = false;
  bool operator==(const TerminalTraits&) const = default;
};

// The environment's variables that tell the terminal (nullptr where unset).
struct TerminalEnvironment {
  const char* term = nullptr;             // TERM
  const char* kitty_window_id = nullptr;  // KITTY_WINDOW_ID, set by kitty
  const char* vim_terminal = nullptr;     // VIM_TERMINAL, set by Vim's :terminal
  const char* inside_emacs = nullptr;     // INSIDE_EMACS: "28.2,term:0.96" in Emacs term
  const char* sty = nullptr;              // STY, set by GNU screen
  const char* nvim = nullptr;             // NVIM (NVIM_LISTEN_ADDRESS before 0.9), set by neovim
  const char* tmux = nullptr;             // TMUX, set by tmux
  const char* vte_version = nullptr;      // VTE_VERSION, set by VTE's terminals
  const char* xterm_version = nullptr;    // XTERM_VERSION, set by xterm
  const char* konsole_version = nullptr;  // KONSOLE_VERSION, set by Konsole
};

// What the editor does where either of two terminals may be the one
// drawing: each trait the safer.
TerminalTraits SaferTraits(const TerminalTraits& a, const TerminalTraits& b);

// The traits of every terminal that `environment` tells (see
// terminal_profiles.hpp), each the safer where they differ: a terminal run
// inside another (GNU screen in kitty) may show the signs of both.
TerminalTraits TraitsOf(const TerminalEnvironment& environment);

// The variables of this process's environment that tell the terminal.
TerminalEnvironment CurrentTerminalEnvironment();

}  // namespace ccommit
