#pragma once

#include <string>
#include <string_view>

namespace ccommit {

// Quotes `text` for a command-line message: enclosed in double quotes, with
// a backslash before each double quote and backslash, printable characters
// (Chinese ones included) kept as they are, and everything else escaped:
// \a \b \f \n \r \t \v, \xNN for other control bytes and for each byte that
// is not valid UTF-8, \uNNNN or \UNNNNNNNN for other unprintable characters.
std::string QuoteForMessage(std::string_view text);

}  // namespace ccommit
