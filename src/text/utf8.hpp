#pragma once

#include <cstddef>
#include <string_view>

namespace ccommit {

// One character decoded from the front of a UTF-8 text.
struct DecodedChar {
  char32_t code_point = 0;
  std::size_t length = 0;  // bytes taken; 0 when the text does not start with valid UTF-8
};

// Decodes the character that the non-empty `text` starts with. Overlong
// forms, surrogates, code points above U+10FFFF and truncated sequences are
// invalid (length 0); the caller decides what to do with the first byte.
DecodedChar DecodeUtf8(std::string_view text);

}  // namespace ccommit
