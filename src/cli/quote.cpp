/*
 * Builds the quoted copy by decoding one character at a time from the front of the text. Each pass
 * removes the bytes it handled, which is what ends the loop.
 */
#include "cli/quote.hpp"

#include "text/printable.hpp"
#include "text/utf8.hpp"

namespace ccommit {
namespace {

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
  // Control characters with no short form: 0x1B takes the byte escape, while an unprintable U+0085
  // takes the code point escape.
  if (c < 0x20 || c == 0x7F) {
    AppendByteEscape(out, static_cast<unsigned char>(c));
  } else {
    AppendCodePointEscape(out, c);
  }
}

}  // namespace

std::string QuoteForMessage(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  while (!text.empty()) {
    const DecodedChar d = DecodeUtf8(text);
    // Length 0 means the front does not decode; skipping just one byte lets decoding resume at the
    // next.
    if (d.length == 0) {
      AppendByteEscape(out, static_cast<unsigned char>(text.front()));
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
