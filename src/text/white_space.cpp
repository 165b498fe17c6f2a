#include "text/white_space.hpp"

#include <array>
#include <cstddef>

namespace ccommit {
namespace {

// The multi-byte white-space characters, as their UTF-8 bytes. Each starts
// with a lead byte, so a match at either end of a text is always a whole
// character.
constexpr std::array<std::string_view, 19> kWideWhiteSpace = {
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81",
    "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86",
    "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8",
    "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80",
};

bool IsAsciiWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Length of the white-space character that `text` ends with, or 0.
std::size_t TrailingWhiteSpace(std::string_view text) {
  if (text.empty()) return 0;
  if (IsAsciiWhiteSpace(text.back())) return 1;
  for (std::string_view w : kWideWhiteSpace)
    if (text.ends_with(w)) return w.size();
  return 0;
}

}  // namespace

std::size_t LeadingWhiteSpace(std::string_view text) {
  if (text.empty()) return 0;
  const auto lead = static_cast<unsigned char>(text.front());
  if (IsAsciiWhiteSpace(text.front())) return 1;
  // The lead bytes of kWideWhiteSpace: most text is passed over at once.
  if (lead != 0xC2 && lead != 0xE1 && lead != 0xE2 && lead != 0xE3) return 0;
  for (std::string_view w : kWideWhiteSpace)
    if (text.starts_with(w)) return w.size();
  return 0;
}

std::string_view TrimWhiteSpace(std::string_view text) {
  while (std::size_t n = LeadingWhiteSpace(text)) text.remove_prefix(n);
  while (std::size_t n = TrailingWhiteSpace(text)) text.remove_suffix(n);
  return text;
}

void TrimWhiteSpaceInPlace(std::string& text) {
  std::string_view kept = TrimWhiteSpace(text);
  std::size_t front = static_cast<std::size_t>(kept.data() - text.data());
  text.erase(front + kept.size());
  text.erase(0, front);
}

}  // namespace ccommit
