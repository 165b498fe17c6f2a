#pragma once

namespace ccommit {

// Whether `c` is printable: a letter, mark, number, punctuation or symbol
// (Unicode general categories L, M, N, P and S, as utf8proc's Unicode data
// has them, the same data as grapheme breaks and widths), or the ASCII
// space. Other spaces, controls, format characters, surrogates, private-use
// and unassigned code points are not.
bool IsPrintable(char32_t c);

}  // namespace ccommit
