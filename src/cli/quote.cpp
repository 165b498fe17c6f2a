#include "cli/quote.hpp"

#include <cstddef>
#include <cstdint>

#include "cli/printable.hpp"

namespace ccommit {
namespace {

// Appends `value` as `digits` lowercase hex digits, most significant first.
void AppendHex(std::string& out, std::uint32_t value, int digits) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
}

struct Decoded {
  char32_t code_point;
  std::size_t length;  // 0 when `text` does not start with valid UTF-8
};

// Decodes the character that the non-empty `text` starts with. Overlong
// forms, surrogates, code points above U+10FFFF and truncated sequences are
// invalid. The ranges allowed for the second byte after each lead byte rule
// out the first three; every later byte must be 0x80..0xBF.
Decoded DecodeUtf8(std::string_view text) {
  const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1};

  std::size_t length = 0;
  char32_t code_point = 0;
  unsigned char low = 0x80;  // allowed range of the second byte
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code_point = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // below U+0800: overlong
    if (lead == 0xED) high = 0x9F;  // U+D800..U+DFFF: surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code_point = lead & 0x07;
    if (lead == 0xF0) low = 0x90;   // below U+10000: overlong
    if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    return {0, 0};  // a continuation byte, C0, C1 or F5..FF
  }
  if (text.size() < length) return {0, 0};

  if (byte(1) < low || byte(1) > high) return {0, 0};
  for (std::size_t i = 1; i < length; ++i) {
    if (i > 1 && (byte(i) < 0x80 || byte(i) > 0xBF)) return {0, 0};
    code_point = (code_point << 6) | (byte(i) & 0x3F);
  }
  return {code_point, length};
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
    const Decoded d = DecodeUtf8(text);
    if (d.length == 0) {
      out += "\\x";
      AppendHex(out, static_cast<unsigned char>(text.front()), 2);
      text.remove_prefix(1);
      continue;
    }
    if (d.code_point == U'"' || d.code_point == U'\\') {
      out += '\\';
      out += static_cast<char>(d.code_point);
    } else if (d.code_point < 0x80 ? d.code_point >= 0x20 && d.code_point != 0x7F
                                   : IsPrintable(d.code_point)) {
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
