#include "cli/quote.hpp"

#include <cstddef>
#include <cstdint>

#include "text/printable.hpp"
#include "text/utf8.hpp"

namespace ccommit {
namespace {

// Appends `value` as `digits` lowercase hex digits, most significant first.
void AppendHex(std::string& out, std::uint32_t value, int digits) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
}

void AppendEscaped(std::string& out, char32_t c) {
  switch (c) {
    case U'\a': out += "\\a"; return;
    case U'\b': out += "\\b"; return;
    case U'\f': out += "\\f"; return;
    case U'\n': out += "\\n"; return;
    case U'\r': out += "\\r"; return;
    case U'\t': out += "\\t"; return;
    case U'\v': out += "\\v"; return;
    default: break;
  }
  if (c < 0x20 || c == 0x7F) {
    out += "\\x";
    AppendHex(out, c, 2);
  } else if (c < 0x10000) {
    out += "\\u";
    AppendHex(out, c, 4);
  } else {
    out += "\\U";
    AppendHex(out, c, 8);
  }
}

}  // namespace

std::string QuoteForMessage(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  while (!text.empty()) {
    const DecodedChar d = DecodeUtf8(text);
    if (d.length == 0) {
      out += "\\x";
      AppendHex(out, static_cast<unsigned char>(text.front()), 2);
      text.remove_prefix(1);
      continue;
    }
    if (d.code_point == U'"' || d.code_point == U'\\') {
      out += '\\';
      out += static_cast<char>(d.code_point);
    } else if (IsPrintable(d.code_point)) {
      out.append(text.substr(0, d.length));
    } else {
      AppendEscaped(out, d.code_point);
    }
    text.remove_prefix(d.length);
  }
  out += '"';
  return out;
}

}  // namespace ccommit
