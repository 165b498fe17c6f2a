#pragma once

#include <compare>
#include <cstdint>
#include <optional>

namespace ccommit {

// A version of Unicode, such as 13.0.
struct UnicodeVersion {
  std::uint8_t major = 0;
  std::uint8_t minor = 0;
  auto operator<=>(const UnicodeVersion&) const = default;
};

// The Unicode version that added `c`, when it is a pictograph (or an emoji
// skin-tone modifier) that is East Asian Wide: one that terminals whose
// width table is of that version or later draw in two columns, and older
// ones, which do not know it, in one. Nothing for any other code point.
// From Unicode's own data, in a table that scripts/generate-pictograph-ages
// writes.
std::optional<UnicodeVersion> WidePictographAge(char32_t c);

}  // namespace ccommit
