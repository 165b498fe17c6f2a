#include "editor/terminal_reply.hpp"

#include <tuple>
#include <utility>

#include "editor/control_sequences.hpp"

namespace ccommit {
namespace {

// Reads a decimal number at `i`, moving past it; nothing when there is none
// or it is absurdly long.
std::optional<std::size_t> Number(std::string_view text, std::size_t& i) {
  const std::size_t start = i;
  std::size_t value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    if (i - start >= 6) return std::nullopt;
    value = value * 10 + static_cast<std::size_t>(text[i] - '0');
    ++i;
  }
  if (i == start) return std::nullopt;
  return value;
}

// `text` is two numbers separated by ';' and then `end`, exactly.
std::optional<std::pair<std::size_t, std::size_t>> TwoNumbersThen(std::string_view text,
                                                                    std::string_view end) {
  std::size_t i = 0;
  const std::optional<std::size_t> first = Number(text, i);
  if (!first || i >= text.size() || text[i] != ';') return std::nullopt;
  ++i;
  const std::optional<std::size_t> second = Number(text, i);
  if (!second || text.substr(i) != end) return std::nullopt;
  return std::make_pair(*first, *second);
}

}  // namespace

std::optional<TerminalReply> ParseTerminalReply(std::string_view sequence) {
  if (sequence.size() < 4 || !sequence.starts_with(kControlSequenceIntroducer))
    return std::nullopt;
  const std::string_view body = sequence.substr(kControlSequenceIntroducer.size());
  TerminalReply reply;
  if (body[0] == '?') {
    if (body.back() == 'c') {
      for (std::size_t i = 1; i + 1 < body.size(); ++i)
        if (!((body[i] >= '0' && body[i] <= '9') || body[i] == ';')) return std::nullopt;
      reply.kind = TerminalReply::Kind::kDeviceAttributes;
      return reply;
    }
    const auto mode = TwoNumbersThen(body.substr(1), "$y");
    if (!mode) return std::nullopt;
    reply.kind = TerminalReply::Kind::kModeReport;
    std::tie(reply.mode, reply.value) = *mode;
    return reply;
  }
  const auto position = TwoNumbersThen(body, "R");
  if (!position) return std::nullopt;
  reply.kind = TerminalReply::Kind::kCursorPosition;
  std::tie(reply.row, reply.column) = *position;
  return reply;
}

}  // namespace ccommit
