#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text/grapheme.hpp"

namespace ccommit::testing_support {

// What echoing `text` shows: the escaped forms in place of controls and
// invalid bytes.
inline std::string Shown(std::string_view text) {
  std::string shown;
  for (std::size_t i = 0; i < text.size();) {
    const Grapheme g = NextGrapheme(text, i);
    AppendShown(shown, text.substr(i, g.length), g);
    i += g.length;
  }
  return shown;
}

}  // namespace ccommit::testing_support
