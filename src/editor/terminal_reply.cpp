/*
 * Recognises the escape sequences with which a terminal answers queries. ParseTerminalReply picks
 * one reply form by how the sequence begins and, for some forms, by its last character; the
 * helpers above it then check the rest, so that a sequence of the wrong form gives nothing. No
 * state is kept between calls, so the caller must know whether a reply was awaited.
 */
#include "editor/terminal_reply.hpp"

#include <tuple>
#include <utility>

#include "editor/control_sequences.hpp"

namespace ccommit {
namespace {

// DCS > |: how the answer to XTVERSION begins.
constexpr std::string_view kTerminalVersionReplyStart = "\x1bP>|";

// Reads a decimal number at `i`, moving past it; nothing when there is none
// or it is absurdly long.
std::optional<std::size_t> Number(std::string_view text, std::size_t& i) {
  const std::size_t start = i;
  std::size_t value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    // A seventh digit fails the whole number rather than being cut off: 999999 is the largest
    // value read, so the multiplication can't overflow.
    if (i - start >= 6) return std::nullopt;
    value = value * 10 + static_cast<std::size_t>(text[i] - '0');
    ++i;
  }
  if (i == start) return std::nullopt;
  return value;
}

// Whether `text` holds nothing but digits and ';': a reply's parameters.
bool NumbersOnly(std::string_view text) {
  // Empty text passes, so a DA1 answer without parameters (ESC [ ? c) is still accepted.
  for (const char c : text)
    if (!((c >= '0' && c <= '9') || c == ';')) return false;
  return true;
}

// `text` is two numbers separated by ';' and then `end`, exactly.
std::optional<std::pair<std::size_t, std::size_t>> TwoNumbersThen(std::string_view text,
                                                                    std::string_view end) {
  std::size_t i = 0;
  const std::optional<std::size_t> first = Number(text, i);
  if (!first || i >= text.size() || text[i] != ';') return std::nullopt;
  ++i;
  const std::optional<std::size_t> second = Number(text, i);
  // With `end` "R", "12;40R" gives 12 and 40, while "12;40;1R" fails, as ";1R" is left over.
  if (!second || text.substr(i) != end) return std::nullopt;
  return std::make_pair(*first, *second);
}

// DCS > | text ST, the answer to XTVERSION: the text of printable ASCII,
// at most kMaxTerminalVersion bytes.
std::optional<TerminalReply> ParseTerminalVersion(std::string_view sequence) {
  constexpr std::string_view kStringTerminator = "\x1b\\";
  constexpr std::size_t kMaxTerminalVersion = 80;
  if (!sequence.ends_with(kStringTerminator)) return std::nullopt;
  // The caller has already matched the start. Its last character, '|', is not in the terminator,
  // so the two can't overlap and the length can't drop below zero.
  const std::string_view text = sequence.substr(
      kTerminalVersionReplyStart.size(),
      sequence.size() - kTerminalVersionReplyStart.size() - kStringTerminator.size());
  if (text.empty() || text.size() > kMaxTerminalVersion) return std::nullopt;
  // Bytes from 0x80 up fail either way: as negative values where char is signed, as values above
  // 0x7E where it is not.
  for (const char c : text)
    if (c < 0x20 || c > 0x7E) return std::nullopt;
  TerminalReply reply;
  reply.kind = TerminalReply::Kind::kTerminalVersion;
  reply.version = std::string(text);
  return reply;
}

}  // namespace

std::optional<TerminalReply> ParseTerminalReply(std::string_view sequence) {
  if (sequence.starts_with(kTerminalVersionReplyStart)) return ParseTerminalVersion(sequence);
  if (sequence.size() < 4 || !sequence.starts_with(kControlSequenceIntroducer))
    return std::nullopt;
  const std::string_view body = sequence.substr(kControlSequenceIntroducer.size());
  TerminalReply reply;
  if (body[0] == '>' && body.back() == 'c') {
    std::size_t i = 1;
    const std::optional<std::size_t> kind = Number(body, i);
    // For ">0;276;0c" the kind is 0, `i` stops at 2, and ";276;0" is checked without the final
    // 'c'.
    if (!kind || !NumbersOnly(body.substr(i, body.size() - 1 - i)) ||
        (i + 1 < body.size() && body[i] != ';'))
      return std::nullopt;
    reply.kind = TerminalReply::Kind::kSecondaryAttributes;
    reply.terminal_kind = *kind;
    return reply;
  }
  if (body[0] == '?') {
    if (body.back() == 'c') {
      if (!NumbersOnly(body.substr(1, body.size() - 2))) return std::nullopt;
      reply.kind = TerminalReply::Kind::kDeviceAttributes;
      return reply;
    }
    const auto mode = TwoNumbersThen(body.substr(1), "$y");
    if (!mode) return std::nullopt;
    reply.kind = TerminalReply::Kind::kModeReport;
    std::tie(reply.mode, reply.value) = *mode;
    return reply;
  }
  // A '>' sequence not ending in 'c' also gets here, and fails because no number starts with '>'.
  const auto position = TwoNumbersThen(body, "R");
  if (!position) return std::nullopt;
  reply.kind = TerminalReply::Kind::kCursorPosition;
  std::tie(reply.row, reply.column) = *position;
  return reply;
}

}  // namespace ccommit
