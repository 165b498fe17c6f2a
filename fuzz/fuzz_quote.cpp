// Quoting for messages: any bytes, quoted, read back as they were, and the
// quoted form is clean UTF-8 that a terminal shows as it is.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cli/quote.hpp"
#include "fuzz_support.hpp"

namespace {

std::optional<char32_t> HexValue(std::string_view digits) {
  char32_t value = 0;
  for (char c : digits) {
    int digit = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<char32_t>(digit);
  }
  return value;
}

// Reads back a double-quoted text with backslash escapes: \a \b \f \n \r
// \t \v \\ \" stand for one byte each, \xNN for the byte NN, \uNNNN and
// \UNNNNNNNN for the code point in UTF-8. Null when `quoted` is not such a
// text.
std::optional<std::string> Unquote(std::string_view quoted) {
  if (quoted.size() < 2 || !quoted.starts_with('"') || !quoted.ends_with('"')) return std::nullopt;
  std::string_view body = quoted.substr(1, quoted.size() - 2);
  std::string text;
  while (!body.empty()) {
    const char c = body[0];
    body.remove_prefix(1);
    if (c == '"') return std::nullopt;
    if (c != '\\') {
      text += c;
      continue;
    }
    if (body.empty()) return std::nullopt;
    const char kind = body[0];
    body.remove_prefix(1);
    std::size_t digits = 0;
    switch (kind) {
      case 'a': text += '\a'; continue;
      case 'b': text += '\b'; continue;
      case 'f': text += '\f'; continue;
      case 'n': text += '\n'; continue;
      case 'r': text += '\r'; continue;
      case 't': text += '\t'; continue;
      case 'v': text += '\v'; continue;
      case '\\': text += '\\'; continue;
      case '"': text += '"'; continue;
      case 'x': digits = 2; break;
      case 'u': digits = 4; break;
      case 'U': digits = 8; break;
      default: return std::nullopt;
    }
    if (body.size() < digits) return std::nullopt;
    const std::optional<char32_t> value = HexValue(body.substr(0, digits));
    body.remove_prefix(digits);
    if (!value) return std::nullopt;
    if (kind == 'x') {
      text += static_cast<char>(*value);
    } else {
      if (*value > 0x10FFFF || (*value >= 0xD800 && *value <= 0xDFFF)) return std::nullopt;
      fuzz::AppendUtf8(text, *value);
    }
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string quoted = ccommit::QuoteForMessage(text);

  const std::optional<std::string> read_back = Unquote(quoted);
  FUZZ_CHECK(read_back.has_value());
  FUZZ_CHECK(*read_back == text);

  // Well-formed UTF-8 without control characters (C0, DEL or C1).
  for (std::string_view rest = quoted; !rest.empty();) {
    const fuzz::Character c = fuzz::DecodeFront(rest);
    FUZZ_CHECK(c.length != 0);
    FUZZ_CHECK(c.code_point >= 0x20 && !(c.code_point >= 0x7F && c.code_point <= 0x9F));
    rest.remove_prefix(c.length);
  }

  // Printable ASCII stands for itself: only quotes and backslashes grow.
  bool printable_ascii = true;
  std::size_t escaped = 0;
  for (char c : text) {
    printable_ascii = printable_ascii && c >= 0x20 && c < 0x7F;
    escaped += c == '"' || c == '\\';
  }
  if (printable_ascii) FUZZ_CHECK(quoted.size() == text.size() + 2 + escaped);
  return 0;
}
