#include "editor/terminal_reply.hpp"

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

}  // namespace

std::optional<TerminalReply> ParseTerminalReply(std::string_view sequence) {
  if (sequence.size() < 4 || sequence.substr(0, 2) != "\x1b[") return std::nullopt;
  const std::string_view body = sequence.substr(2);
  TerminalReply reply;
  if (body[0] == '?') {
    if (body.back() == 'c') {
      for (std::size_t i = 1; i + 1 < body.size(); ++i)
        if (!((body[i] >= '0' && body[i] <= '9') || body[i] == ';')) return std::nullopt;
      reply.kind = TerminalReply::Kind::kDeviceAttributes;
      return reply;
    }
    std::size_t i = 1;
    const std::optional<std::size_t> mode = Number(body, i);
    if (!mode || i >= body.size() || body[i] != ';') return std::nullopt;
    ++i;
    const std::optional<std::size_t> value = Number(body, i);
    if (!value || body.substr(i) != "$y") return std::nullopt;
    reply.kind = TerminalReply::Kind::kModeReport;
    reply.mode = *mode;
    reply.value = *value;
    return reply;
  }
  std::size_t i = 0;
  const std::optional<std::size_t> row = Number(body, i);
  if (!row || i >= body.size() || body[i] != ';') return std::nullopt;
  ++i;
  const std::optional<std::size_t> column = Number(body, i);
  if (!column || body.substr(i) != "R") return std::nullopt;
  reply.kind = TerminalReply::Kind::kCursorPosition;
  reply.row = *row;
  reply.column = *column;
  return reply;
}

}  // namespace ccommit
