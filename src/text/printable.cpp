#include "text/printable.hpp"

#include <algorithm>
#include <iterator>

namespace ccommit {
namespace {

struct Range {
  char32_t first;
  char32_t last;
};

constexpr Range kPrintable[] = {
#include "text/printable_ranges.inc"
};

// Guards the binary search below against a broken table.
static_assert(std::adjacent_find(std::begin(kPrintable), std::end(kPrintable),
                                 [](const Range& a, const Range& b) {
                                   return a.first > a.last || b.first <= a.last + 1;
                                 }) == std::end(kPrintable));

}  // namespace

bool IsPrintable(char32_t c) {
  // The first range that starts after `c`; the one before it is the only one
  // that can hold `c`.
  auto after = std::upper_bound(std::begin(kPrintable), std::end(kPrintable), c,
                                [](char32_t value, const Range& r) { return value < r.first; });
  return after != std::begin(kPrintable) && c <= (after - 1)->last;
}

}  // namespace ccommit
