/*
 * Cuts one write at the requests it knows, draws the text between them on the screen and collects
 * the replies in order. The cursor's position is answered from the screen itself, the other
 * requests from a fixed table. A request has to stand whole within one call to be recognised.
 */
#include "support/answering_terminal.hpp"

#include <array>
#include <utility>

namespace ccommit::testing_support {
namespace {

constexpr std::string_view kPositionRequest = "\x1b[6n";
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kFixedReplies = {{
    {"\x1b[c", "\x1b[?1;2c"},
    {"\x1b[>c", "\x1b[>0;100;0c"},
    {"\x1b[>0q", "\x1bP>|libvterm(0.3)\x1b\\"},
    {"\x1b[?2027$p", "\x1b[?2027;0$y"},
}};

// The length of the request at the start of `bytes`, 0 when none is.
std::size_t RequestAt(std::string_view bytes) {
  if (bytes.starts_with(kPositionRequest)) return kPositionRequest.size();
  for (const auto& [request, reply] : kFixedReplies)
    if (bytes.starts_with(request)) return request.size();
  return 0;
}

}  // namespace

std::string AnsweringTerminal::Reply(std::string_view request) const {
  // The screen counts from 0 and the report from 1: the top left corner is answered as "1;1".
  if (request == kPositionRequest)
    return "\x1b[" + std::to_string(screen_.cursor_row() + 1) + ";" +
           std::to_string(screen_.cursor_column() + 1) + "R";
  for (const auto& [known, reply] : kFixedReplies)
    if (request == known) return std::string(reply);
  return {};
}

std::string AnsweringTerminal::Feed(std::string_view bytes) {
  std::string replies;
  std::size_t drawn = 0;
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    const std::size_t length = bytes[at] == '\x1b' ? RequestAt(bytes.substr(at)) : 0;
    if (length == 0) continue;
    // The text before a request is drawn first, since the reply may depend on it: "ab" and then
    // the position request, on an empty screen, must report column 3.
    screen_.Feed(bytes.substr(drawn, at - drawn));
    const std::string reply = Reply(bytes.substr(at, length));
    if (reply_limit_ == kNoLimit || replies.size() + reply.size() <= reply_limit_) replies += reply;
    // The loop's own step adds the last 1, so the scan goes on right after the request.
    at += length - 1;
    drawn = at + 1;
  }
  screen_.Feed(bytes.substr(drawn));
  return replies;
}

}  // namespace ccommit::testing_support
