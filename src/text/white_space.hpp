#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ccommit {

// White space is HT, LF, VT, FF, CR, space and the other characters with the
// Unicode White_Space property: U+0085, U+00A0, U+1680, U+2000..U+200A,
// U+2028, U+2029, U+202F, U+205F and U+3000, in UTF-8. A byte that is not
// part of valid UTF-8 is never white space.

// The length of the white-space character that `text` starts with, or 0.
std::size_t LeadingWhiteSpace(std::string_view text);

// The part of `text` without white space at either end.
std::string_view TrimWhiteSpace(std::string_view text);

// Trims `text` in place, without copying what stays.
void TrimWhiteSpaceInPlace(std::string& text);

}  // namespace ccommit
