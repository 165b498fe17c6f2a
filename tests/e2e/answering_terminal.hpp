#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>
#include <vector>

#include "e2e/run_binary.hpp"
#include "support/virtual_terminal.hpp"

namespace ccommit::e2e {

// How the terminal that AnsweringTerminal stands in for answers the
// requests that the editor writes, beside the cursor position reports
// (from its model of the screen) and the primary device attributes, which
// every terminal answers. A request with no answer here is ignored, as a
// terminal that does not know it does.
struct TerminalAnswersGiven {
  std::optional<std::string> version;             // XTVERSION: "\x1bP>|XTerm(379)\x1b\\"
  std::optional<std::string> secondary;           // DA2: "\x1b[>41;379;0c"
  std::optional<std::string> cluster_mode;        // DECRQM 2027: "\x1b[?2027;0$y"
  std::string primary = "\x1b[?62;22c";           // DA1
};

struct AnsweringTerminalSetup {
  std::size_t columns = 80;
  std::size_t rows = 24;
  testing_support::DrawnWidths widths = {};
  TerminalAnswersGiven answers = {};
  // At most this many bytes of replies to what one read brought, the rest
  // dropped (Emacs vterm's libvterm keeps 64); 0: no limit.
  std::size_t reply_limit = 0;
};

// A terminal for the tool to run in, standing in for a terminal emulator:
// it owns a pseudo-terminal's master, draws what the tool writes on a
// VirtualTerminal and answers the requests it finds there, in order, as it
// draws them. The test may hold the replies back (a slow link) and release
// them when it says. It keeps the slave open itself, as the shell that
// started the tool would, so that what reaches the terminal's side of the
// line after the tool has ended can be read.
class AnsweringTerminal {
 public:
  using Clock = std::chrono::steady_clock;

  explicit AnsweringTerminal(AnsweringTerminalSetup setup = {});
  ~AnsweringTerminal();
  AnsweringTerminal(const AnsweringTerminal&) = delete;
  AnsweringTerminal& operator=(const AnsweringTerminal&) = delete;

  bool open() const { return master_ >= 0 && slave_ >= 0; }

  // Starts ccommit as `spec` says (its environment, no input), with the
  // terminal as its controlling terminal and standard streams, TERM set to
  // `term` and none of the variables that name a terminal set. False when
  // it could not be started or another run is still going.
  bool Start(const RunSpec& spec, const char* term = "xterm-256color");

  // Reads, draws and answers what the tool wrote until `done` holds; false
  // when it did not within `seconds`.
  template <typename Done>
  bool PumpUntil(Done done, int seconds = 30) {
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
      if (Clock::now() > deadline) return false;
      Pump(std::chrono::milliseconds(20));
    }
    return true;
  }
  // Until `text` shows on the screen's rows.
  bool WaitForText(std::string_view text, int seconds = 30);
  // Until `count` probes in all (their fence, DA1, read) have been asked.
  bool WaitForProbes(std::size_t count, int seconds = 30);
  // Until the tool has ended: its exit status, -1 when it did not end
  // within `seconds` (it is then killed) or a signal ended it.
  int WaitForExit(int seconds = 30);
  // Reads for as long as `wait` has passed; the link's delay, part of the
  // input, drawn and answered meanwhile.
  void PumpFor(std::chrono::milliseconds wait);

  void Type(std::string_view keys);
  // Replies are kept back from now on until Release.
  void Hold() { holding_ = true; }
  // Writes the replies kept back, in order, and answers at once again.
  void Release();
  std::size_t held() const { return held_.size(); }

  // What reached the terminal's side of the line and nobody read: what the
  // shell would read next. Read without waiting.
  std::string LeftForTheShell();

  const testing_support::VirtualTerminal& screen() const { return screen_; }
  // The probes asked so far: their fences (DA1) seen.
  std::size_t probes() const { return probes_; }
  // The column (from 1) of each probe's first position report, its start
  // mark, and of its last, its end mark, in the order asked.
  const std::vector<std::pair<std::size_t, std::size_t>>& marks() const { return marks_; }

 private:
  // One read of what the tool wrote, if it comes within `wait`: false when
  // nothing came.
  bool Pump(std::chrono::milliseconds wait);
  void Draw(std::string_view bytes);
  // Whether `sequence`, a whole control sequence, is a request answered
  // here (and not drawn).
  static bool IsRequest(std::string_view sequence);
  // Appends the reply to `sequence`, if the terminal gives one.
  void Answer(std::string_view sequence, std::string& replies);
  void Send(const std::string& replies);
  void Write(std::string_view bytes);

  AnsweringTerminalSetup setup_;
  testing_support::VirtualTerminal screen_;
  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  bool holding_ = false;
  std::string held_;
  std::string cut_;  // a control sequence cut by the end of a read
  std::size_t probes_ = 0;
  std::vector<std::pair<std::size_t, std::size_t>> marks_;
  bool in_probe_ = false;  // position reports given since the last fence
};

}  // namespace ccommit::e2e
