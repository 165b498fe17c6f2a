#include "editor/terminal_traits.hpp"

#include <cstdlib>
#include <string_view>

namespace ccommit {

TerminalTraits TraitsOf(const TerminalEnvironment& environment) {
  const std::string_view term = environment.term ? environment.term : "";
  const std::string_view emacs = environment.inside_emacs ? environment.inside_emacs : "";
  TerminalTraits traits;
  if (term.starts_with("eterm") || emacs.find(",term:") != std::string_view::npos) {
    // Emacs term: delete character (DCH) leaves a character's zero-width parts
    // (a combining mark, a selector) behind, and wrapped rows stay apart.
    traits.shifting = Shifting::kNone;
    traits.rows_wrapped_apart = true;
  } else if (term.starts_with("xterm-kitty") || environment.kitty_window_id ||
             environment.vim_terminal) {
    // kitty and Vim's terminal draw a wide character moved along its row
    // twice, or lose half of it.
    traits.shifting = Shifting::kNarrowOnly;
  }
  // Rows deleted at the screen's top go into the history in rxvt-unicode,
  // GNU screen and libvterm (neovim, Vim, Emacs vterm).
  traits.deleted_rows_kept = term.starts_with("rxvt-unicode") || environment.sty ||
                             environment.nvim || environment.vim_terminal || emacs == "vterm";
  return traits;
}

TerminalTraits CurrentTerminalTraits() {
  return TraitsOf({std::getenv("TERM"), std::getenv("KITTY_WINDOW_ID"),
                   std::getenv("VIM_TERMINAL"), std::getenv("INSIDE_EMACS"), std::getenv("STY"),
                   std::getenv("NVIM") ? std::getenv("NVIM") : std::getenv("NVIM_LISTEN_ADDRESS")});
}

}  // namespace ccommit
