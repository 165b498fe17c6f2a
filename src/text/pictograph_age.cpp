#include "text/pictograph_age.hpp"

#include <algorithm>
#include <iterator>

namespace ccommit {
namespace {

struct AgeRange {
  char32_t first;
  char32_t last;
  UnicodeVersion age;
};

constexpr AgeRange kWidePictographAges[] = {
#include "text/wide_pictograph_ages.inc"
};

}  // namespace

std::optional<UnicodeVersion> WidePictographAge(char32_t c) {
  const AgeRange* after =
      std::upper_bound(std::begin(kWidePictographAges), std::end(kWidePictographAges), c,
                       [](char32_t value, const AgeRange& r) { return value < r.first; });
  if (after == std::begin(kWidePictographAges) || c > (after - 1)->last) return std::nullopt;
  return (after - 1)->age;
}

}  // namespace ccommit
