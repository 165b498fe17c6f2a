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
// skin-tone modifier) that is East Asian Wide. Nothing for any other code
// point. From Unicode's own data, in a table that
// scripts/generate-pictograph-ages writes.
std::optional<UnicodeVersion> WidePictographAge(char32_t c);

// The Unicode version that made `c` East Asian Wide, for the same code
// points: the one that decides its width, as terminals whose width table is
// of that version or later draw it in two columns, and older ones in one.
// Unicode 9.0 made the emoji wide (😀, added in 6.1); the CJK symbols among
// the pictographs (〰 ㊗) have been wide since they were added.
std::optional<UnicodeVersion> WidePictographWideSince(char32_t c);

}  // namespace ccommit
