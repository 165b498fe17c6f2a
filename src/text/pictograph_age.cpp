/*
 * Finds a code point by binary search in a table of ranges and gives one of the two versions
 * stored with its range; both lookups share the search, so they have an answer for the same code
 * points.
 */
#include "text/pictograph_age.hpp"

#include <algorithm>
#include <iterator>

namespace ccommit {
namespace {

struct AgeRange {
  char32_t first;
  char32_t last;
  UnicodeVersion added;
  UnicodeVersion wide_since;
};

constexpr AgeRange kWidePictographAges[] = {
#include "text/wide_pictograph_ages.inc"
};

const AgeRange* FindRange(char32_t c) {
  // The first range that starts past `c`, so only the one before it can hold `c`; the ranges must
  // be sorted and not overlap.
  const AgeRange* after =
      std::upper_bound(std::begin(kWidePictographAges), std::end(kWidePictographAges), c,
                       [](char32_t value, const AgeRange& r) { return value < r.first; });
  if (after == std::begin(kWidePictographAges) || c > (after - 1)->last) return nullptr;
  return after - 1;
}

}  // namespace

std::optional<UnicodeVersion> WidePictographAge(char32_t c) {
  if (const AgeRange* range = FindRange(c)) return range->added;
  return std::nullopt;
}

std::optional<UnicodeVersion> WidePictographWideSince(char32_t c) {
  if (const AgeRange* range = FindRange(c)) return range->wide_since;
  return std::nullopt;
}

}  // namespace ccommit
