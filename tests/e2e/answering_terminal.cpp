/*
 * Runs a program on the slave side of a pseudo-terminal and plays the terminal on the master side:
 * what the program writes is drawn on a model screen, and the requests in it are answered from the
 * setup. Start forks the program; from then on Pump reads its output and hands it to Draw, which
 * feeds the screen up to each request before Answer looks at the cursor. Replies go out through
 * Send, which can hold them until Release. WaitForExit or the destructor reaps the child.
 */
#include "e2e/answering_terminal.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace ccommit::e2e {
namespace {

// The variables by which a terminal may be told: none is inherited from
// the terminal the tests run in.
constexpr const char* kTerminalVariables[] = {
    "TMUX", "STY", "VTE_VERSION", "XTERM_VERSION", "KITTY_WINDOW_ID",
    "INSIDE_EMACS", "NVIM", "VIM_TERMINAL", "TERM_PROGRAM", "COLUMNS", "LINES",
};

constexpr std::string_view kPositionRequest = "\x1b[6n";
constexpr std::string_view kClusterModeRequest = "\x1b[?2027$p";
constexpr std::string_view kVersionRequest = "\x1b[>0q";
constexpr std::string_view kSecondaryRequest = "\x1b[>c";
constexpr std::string_view kPrimaryRequest = "\x1b[c";
constexpr std::string_view kRequests[] = {kPositionRequest, kClusterModeRequest, kVersionRequest,
                                          kSecondaryRequest, kPrimaryRequest};

bool IsFinalByte(char c) { return c >= 0x40 && c <= 0x7E; }

// The length of the control sequence (CSI ...) at the start of `bytes`: 0
// when it is cut short.
std::size_t SequenceLength(std::string_view bytes) {
  // Starts past ESC and '[', as '[' (0x5B) would itself pass for a final byte. "\x1b[6n" gives 4.
  for (std::size_t i = 2; i < bytes.size(); ++i)
    if (IsFinalByte(bytes[i])) return i + 1;
  return 0;
}

// The new session has no controlling terminal, so it can take the slave as its own. A variable
// that the spec sets survives the clearing before it, and TERM is set last, so `term` wins over
// the spec.
[[noreturn]] void RunInChild(const std::string& slave_name, const RunSpec& spec, const char* term) {
  ::setsid();
  const int slave = ::open(slave_name.c_str(), O_RDWR);
  if (slave < 0) ::_exit(126);
#ifdef TIOCSCTTY
  ::ioctl(slave, TIOCSCTTY, 0);
#endif
  for (int fd = 0; fd <= 2; ++fd) ::dup2(slave, fd);
  if (slave > 2) ::close(slave);
  for (const char* name : kTerminalVariables) ::unsetenv(name);
  for (const auto& [name, value] : spec.environment) {
    if (value) ::setenv(name.c_str(), value->c_str(), 1);
    else ::unsetenv(name.c_str());
  }
  ::setenv("TERM", term, 1);
  ::execl(BinaryPath(), BinaryPath(), static_cast<char*>(nullptr));
  ::_exit(127);
}

}  // namespace

AnsweringTerminal::AnsweringTerminal(AnsweringTerminalSetup setup)
    : setup_(std::move(setup)), screen_(setup_.columns, setup_.rows, setup_.widths) {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
  winsize size{};
  size.ws_row = static_cast<unsigned short>(setup_.rows);
  size.ws_col = static_cast<unsigned short>(setup_.columns);
  ::ioctl(master_, TIOCSWINSZ, &size);
  // Kept open here as well, so that the terminal's settings and unread input outlive the child for
  // LeftForTheShell.
  slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
}

AnsweringTerminal::~AnsweringTerminal() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (slave_ >= 0) ::close(slave_);
  if (master_ >= 0) ::close(master_);
}

bool AnsweringTerminal::Start(const RunSpec& spec, const char* term) {
  if (!open() || pid_ > 0) return false;
  const std::string slave_name = ::ptsname(master_);
  pid_ = ::fork();
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    ::close(master_);
    ::close(slave_);
    RunInChild(slave_name, spec, term);
  }
  return true;
}

bool AnsweringTerminal::Pump(std::chrono::milliseconds wait) {
  pollfd waiter{master_, POLLIN, 0};
  if (::poll(&waiter, 1, static_cast<int>(wait.count())) <= 0) return false;
  char chunk[4096];
  const ssize_t got = ::read(master_, chunk, sizeof chunk);
  if (got <= 0) return false;
  Draw(std::string_view(chunk, static_cast<std::size_t>(got)));
  return true;
}

void AnsweringTerminal::Draw(std::string_view bytes) {
  // Begins with what the last read left cut off; a moved-from string has no specified content,
  // hence the clear.
  std::string pending = std::move(cut_);
  cut_.clear();
  pending.append(bytes);
  const std::string_view all = pending;
  std::string replies;
  std::size_t drawn = 0;  // how much of `pending` is drawn
  std::size_t at = all.find('\x1b');
  while (at != std::string_view::npos && at + 1 < all.size()) {
    // An ESC without '[' counts as one byte, so the search goes on right behind it.
    const std::size_t length = all[at + 1] == '[' ? SequenceLength(all.substr(at)) : 1;
    if (length == 0) break;
    const std::string_view sequence = all.substr(at, length);
    if (IsRequest(sequence)) {
      // Answered after what came before it is drawn.
      screen_.Feed(all.substr(drawn, at - drawn));
      drawn = at + length;
      Answer(sequence, replies);
    }
    at = all.find('\x1b', at + length);
  }
  // An escape sequence cut at the read's end waits for its rest.
  const std::size_t keep = at == std::string_view::npos ? all.size() : std::max(at, drawn);
  screen_.Feed(all.substr(drawn, keep - drawn));
  // With "ab\x1b[6" read, "ab" is drawn and "\x1b[6" kept; an "n" in the next read completes the
  // request.
  cut_ = pending.substr(keep);
  // The limit is on all replies to one read together and may cut one in the middle; 0 means no
  // limit.
  if (setup_.reply_limit > 0 && replies.size() > setup_.reply_limit)
    replies.resize(setup_.reply_limit);
  Send(replies);
}

bool AnsweringTerminal::IsRequest(std::string_view sequence) {
  for (std::string_view request : kRequests)
    if (sequence == request) return true;
  return false;
}

void AnsweringTerminal::Answer(std::string_view sequence, std::string& replies) {
  const TerminalAnswersGiven& given = setup_.answers;
  if (sequence == kPositionRequest) {
    // The screen counts from 0 and the reply from 1: row 0, column 2 is reported as "\x1b[1;3R".
    const std::size_t row = screen_.cursor_row() + 1;
    const std::size_t column = screen_.cursor_column() + 1;
    replies += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "R";
    // The first position request of a probe opens a pair with its column in both places, and later
    // ones overwrite the second. The primary request ends the probe, so the next position request
    // opens a new pair.
    if (in_probe_) marks_.back().second = column;
    else marks_.push_back({column, column});
    in_probe_ = true;
  } else if (sequence == kClusterModeRequest) {
    replies += given.cluster_mode.value_or("");
  } else if (sequence == kVersionRequest) {
    replies += given.version.value_or("");
  } else if (sequence == kSecondaryRequest) {
    replies += given.secondary.value_or("");
  } else if (sequence == kPrimaryRequest) {
    replies += given.primary;
    ++probes_;
    in_probe_ = false;
  }
}

void AnsweringTerminal::Send(const std::string& replies) {
  if (holding_) {
    held_ += replies;
    return;
  }
  Write(replies);
}

void AnsweringTerminal::Write(std::string_view bytes) {
  // A write may take only part of the bytes, so the rest is tried again; on a failure other than
  // an interrupt it is dropped.
  while (!bytes.empty()) {
    const ssize_t put = ::write(master_, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

void AnsweringTerminal::Release() {
  holding_ = false;
  Write(held_);
  held_.clear();
}

// Goes past Send, so keys typed while replies are held reach the program before those replies.
void AnsweringTerminal::Type(std::string_view keys) { Write(keys); }

bool AnsweringTerminal::WaitForText(std::string_view text, int seconds) {
  return PumpUntil([&] { return screen_.Text().find(text) != std::string::npos; }, seconds);
}

// `count` is the total since construction, not since this call.
bool AnsweringTerminal::WaitForProbes(std::size_t count, int seconds) {
  return PumpUntil([&] { return probes_ >= count; }, seconds);
}

void AnsweringTerminal::PumpFor(std::chrono::milliseconds wait) {
  const Clock::time_point until = Clock::now() + wait;
  // Pump returns as soon as it has read something, hence the loop. Rounding up keeps the last
  // fraction of a millisecond from becoming a wait of 0 that spins.
  for (Clock::time_point now = Clock::now(); now < until; now = Clock::now())
    Pump(std::chrono::ceil<std::chrono::milliseconds>(until - now));
}

int AnsweringTerminal::WaitForExit(int seconds) {
  int status = 0;
  // Output is pumped while waiting, as a child blocked on a full terminal would never exit.
  const bool ended = PumpUntil(
      [&] { return pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_; }, seconds);
  if (!ended) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  // Already reaped, so the destructor must not signal or wait for this pid again.
  pid_ = -1;
  // Draws what the child wrote just before it ended.
  while (Pump(std::chrono::milliseconds(0))) {
  }
  // -1 stands for a child that ran out of time or was ended by a signal.
  return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string AnsweringTerminal::LeftForTheShell() {
  termios settings{};
  if (::tcgetattr(slave_, &settings) != 0) return "(no terminal settings)";
  // Read as it is, not a line at a time and without an echo.
  termios raw = settings;
  // In line mode, typed bytes without a newline would not be readable. With VMIN and VTIME at 0, a
  // read of an empty queue returns 0 at once, which ends the loop below.
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(slave_, TCSANOW, &raw);
  std::string left;
  char chunk[512];
  for (ssize_t got; (got = ::read(slave_, chunk, sizeof chunk)) > 0;)
    left.append(chunk, static_cast<std::size_t>(got));
  ::tcsetattr(slave_, TCSANOW, &settings);
  return left;
}

}  // namespace ccommit::e2e
