#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "editor/terminal_widths.hpp"
#include "text/grapheme.hpp"

namespace ccommit::testing_support {

// What echoing `text` shows where the editor shows it at a terminal that
// draws as `widths`: the escaped forms in place of controls, invalid bytes
// and what that terminal draws as nothing.
inline std::string Shown(std::string_view text, const TerminalWidths& widths = {}) {
  std::string shown;
  for (std::size_t i = 0; i < text.size();) {
    const Grapheme g = NextGrapheme(text, i);
    const std::string_view bytes = text.substr(i, g.length);
    AppendShown(shown, bytes, ShownGrapheme(widths, bytes, g));
    i += g.length;
  }
  return shown;
}

}  // namespace ccommit::testing_support
