#pragma once

#include <string>

namespace ccommit {

// Whether `c` is printable: a letter, mark, number, punctuation or symbol
// (Unicode general categories L, M, N, P and S, as utf8proc's Unicode data
// has them, the same data as grapheme breaks and widths), or the ASCII
// space. Other spaces, controls, format characters, surrogates, private-use
// and unassigned code points are not.
bool IsPrintable(char32_t c);

// Appends the escape that stands for a single byte: \xNN, in lowercase hex.
void AppendByteEscape(std::string& out, unsigned char byte);

// Appends the escape that stands for the code point `c`: \uNNNN, or
// \UNNNNNNNN above U+FFFF, in lowercase hex.
void AppendCodePointEscape(std::string& out, char32_t c);

}  // namespace ccommit
