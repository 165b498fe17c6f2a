#include "text/printable.hpp"

#include <utf8proc.h>

namespace ccommit {
namespace {

// Appends `value` as `digits` lowercase hex digits, most significant first.
void AppendHex(std::string& out, char32_t value, int digits) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
}

}  // namespace

bool IsPrintable(char32_t c) {
  if (c == U' ') return true;
  if (c > 0x10FFFF) return false;
  // utf8proc numbers the categories L, M, N, P and S one after another,
  // from Lu to So, ahead of the separators, controls and the rest.
  static_assert(UTF8PROC_CATEGORY_LU == 1 && UTF8PROC_CATEGORY_SO == 22 &&
                UTF8PROC_CATEGORY_ZS == 23);
  const utf8proc_category_t category = utf8proc_category(static_cast<utf8proc_int32_t>(c));
  return category >= UTF8PROC_CATEGORY_LU && category <= UTF8PROC_CATEGORY_SO;
}

void AppendByteEscape(std::string& out, unsigned char byte) {
  out += "\\x";
  AppendHex(out, byte, 2);
}

void AppendCodePointEscape(std::string& out, char32_t c) {
  const bool basic = c <= 0xFFFF;
  out += basic ? "\\u" : "\\U";
  AppendHex(out, c, basic ? 4 : 8);
}

}  // namespace ccommit
