// Runs in a terminal and asks it the editor's own width probe, its first
// write and then each part as the editor asks them, then writes to the file
// named by its argument what the terminal told: each sample's measure, the
// widths the editor takes from them, the measures that no way of drawing
// explains, what the terminal is, and the parts asked. The emulator
// tests print it in their reports, beside each terminal's cases.

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "base/fd_io.hpp"
#include "editor/awaited_replies.hpp"
#include "editor/control_sequences.hpp"
#include "editor/key_decoder.hpp"
#include "editor/probe_parts.hpp"
#include "editor/terminal_mode.hpp"
#include "editor/terminal_reply.hpp"
#include "editor/terminal_widths.hpp"
#include "editor/width_probe.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// A sample without a measure reads "-", which keeps it apart from one measured as 0 columns.
std::string Measure(const std::optional<std::size_t>& columns) {
  return columns ? std::to_string(*columns) : "-";
}

std::string SequenceText(const ccommit::TerminalWidths::Sequence& sequence) {
  return (sequence.whole ? "whole " : "split ") + std::to_string(sequence.columns);
}

// Sets out everything gathered in `replies` as lines of text, one for each subject. Nothing is
// worked out here: the measures and the widths taken from them are printed side by side, so that a
// reader can compare the two.
std::string Report(const ccommit::AwaitedReplies& replies, std::size_t parts, bool timed_out) {
  const ccommit::MeasuredColumns& measured = replies.measured();
  const ccommit::TerminalWidths& widths = replies.widths();
  std::ostringstream out;
  out << "measured:";
  // The order must be that of kWidthSamples: the names are taken from there by position alone, so
  // an entry moved here would print its measure under another sample's name.
  const std::optional<std::size_t> classes[] = {measured.ambiguous,     measured.selected_emoji,
                                                measured.wide_pictograph, measured.with_modifier,
                                                measured.joined,        measured.flag};
  // Runs on through both loops: the added pictographs' samples follow directly after the six
  // classes in kWidthSamples.
  std::size_t sample = 0;
  for (const auto& columns : classes) {
    out << ' ' << ccommit::kWidthSamples[sample++] << '=' << Measure(columns);
  }
  for (const auto& columns : measured.added_pictograph) {
    out << ' ' << ccommit::kWidthSamples[sample++] << '=' << Measure(columns);
  }
  out << "\nwidths: ambiguous " << widths.ambiguous << ", emoji with selector "
      << widths.selected_emoji << ", pictograph " << widths.wide_pictograph << ", by version";
  for (std::size_t version = 0; version < ccommit::kPictographVersionCount; ++version) {
    // The unary plus promotes a character-sized integer to int, so that the stream prints a number
    // and not a character.
    out << ' ' << +ccommit::kPictographVersions[version].major << '.'
        << +ccommit::kPictographVersions[version].minor << '='
        << widths.added_pictograph[version];
  }
  out << ", skin tone " << SequenceText(widths.with_modifier) << ", joined "
      << SequenceText(widths.joined) << ", flag " << SequenceText(widths.flag) << '\n';
  out << "unexplained:";
  if (replies.unexplained().empty()) out << " none";
  for (const auto& measure : replies.unexplained()) {
    out << ' ' << measure.sample << '=' << measure.columns;
  }
  const ccommit::TerminalAnswers& answers = replies.answers();
  out << "\nanswers: XTVERSION " << answers.version.value_or("-") << ", DA2 kind "
      << (answers.kind ? std::to_string(*answers.kind) : "-");
  out << "\nparts asked: " << parts << " of " << ccommit::ProbeParts::kParts
      << (timed_out ? " (gave up after 3 s)" : "") << '\n';
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s REPORT-FILE\n", argv[0]);
    return 2;
  }
  const std::optional<termios> saved = ccommit::ReadTerminalSettings(STDIN_FILENO);
  if (!saved) {
    std::fprintf(stderr, "standard input is not a terminal\n");
    return 2;
  }
  ccommit::AwaitedReplies replies;
  std::size_t parts = 0;
  bool timed_out = false;
  {
    // The mode lives in a block of its own, so that its life ends before the report is written and
    // the closing line is shown.
    ccommit::EditingMode mode(STDIN_FILENO, *saved);
    mode.Enter();
    ccommit::WriteAll(STDOUT_FILENO, "\r\n" + ccommit::WidthProbe::Request());
    replies.AskWidths(Clock::now());
    // One limit for the whole exchange, not for each reply: three seconds from here the loop gives
    // up, however many parts are still to come.
    const auto deadline = Clock::now() + std::chrono::seconds(3);
    std::string input;
    for (;;) {
      // At most one part is asked in a turn. AskPart gets a time read after the write, so what the
      // write itself took is not counted as waiting.
      if (const auto part = replies.PartDue(Clock::now())) {
        std::string request = ccommit::ProbeParts::Request(*part);
        request += ccommit::kEraseToEndOfLine;
        ccommit::WriteAll(STDOUT_FILENO, request);
        replies.AskPart(Clock::now());
        ++parts;
      }
      if (!replies.Due(Clock::now())) break;
      // Waits for whichever comes first, the limit of the whole exchange or the replies' own
      // deadline. Only the first counts as giving up; after the second the loop goes round, and
      // PartDue and Due decide what follows.
      const auto until = std::min(deadline, replies.Deadline());
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
      pollfd ready{STDIN_FILENO, POLLIN, 0};
      // The count is cut to whole milliseconds, so 0.4 ms left gives 0 and poll is skipped. The
      // test also keeps a negative timeout from poll, which would wait without end.
      if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) == 0) {
        timed_out = Clock::now() >= deadline;
        if (timed_out) break;
        continue;
      }
      char buffer[256];
      const ssize_t count = ccommit::ReadSome(STDIN_FILENO, buffer, sizeof buffer);
      // End of input or a failed read ends the exchange with timed_out still false; the report
      // then shows what came until here.
      if (count <= 0) break;
      input.append(buffer, static_cast<std::size_t>(count));
      // One read may bring several replies, or only the start of one. Whole ones are taken off the
      // front; an unfinished one stays in `input` until the next read completes it. Each decoded
      // key must have a length above 0, or the loop would not end.
      while (!input.empty()) {
        const ccommit::DecodedKey key = ccommit::DecodeKey(input, {}, true);
        if (key.action == ccommit::KeyAction::kNeedMore) break;
        replies.Take(input.substr(0, key.length), Clock::now());
        input.erase(0, key.length);
      }
    }
  }
  // The unnamed stream is closed at the end of this statement, so the file has been written before
  // the closing line appears on the terminal.
  std::ofstream(argv[1]) << Report(replies, parts, timed_out);
  ccommit::WriteAll(STDOUT_FILENO, "width report done\r\n");
  return 0;
}
