#include "base/fatal_signals.hpp"

#include <atomic>
#include <cassert>
#include <csignal>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <unistd.h>

#include "base/signals.hpp"

namespace ccommit {
namespace {

static_assert(std::atomic<const char*>::is_always_lock_free &&
                  std::atomic<pid_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the handler reads its slots through lock-free atomics");
static_assert(std::atomic<long>::is_always_lock_free, "the handler reads its slots through lock-free atomics");

// The slots. The terminal's settings are copied in before the descriptor
// is published, and the descriptor withdrawn before they change.
std::atomic<int> terminal_fd{-1};
termios terminal_settings;
std::atomic<int> parting_fd{-1};
char parting[64];
std::atomic<int> parting_length{0};
// Until when (CLOCK_MONOTONIC) the terminal's replies may come; meaningful
// while replies_due is set.
std::atomic<int> replies_due{0};
std::atomic<long> replies_until_seconds{0};
std::atomic<long> replies_until_nanoseconds{0};
std::atomic<pid_t> child_to_signal{0};

long MillisecondsTo(long seconds, long nanoseconds) {
  timespec now{};
  if (::clock_gettime(CLOCK_MONOTONIC, &now) != 0) return 0;
  return (seconds - static_cast<long>(now.tv_sec)) * 1000 + (nanoseconds - now.tv_nsec) / 1000000;
}

// Reads and drops what the terminal sends until the replies it owes are
// due; the keys typed meanwhile go too (the tool is ending anyway).
void DrainReplies(int fd) {
  if (replies_due.load() == 0) return;
  const long seconds = replies_until_seconds.load();
  const long nanoseconds = replies_until_nanoseconds.load();
  char dropped[256];
  for (long left = MillisecondsTo(seconds, nanoseconds); left > 0;
       left = MillisecondsTo(seconds, nanoseconds)) {
    pollfd waiter{fd, POLLIN, 0};
    const int ready = ::poll(&waiter, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || ::read(fd, dropped, sizeof dropped) <= 0) return;
  }
}
std::atomic<const char*> file_to_remove{nullptr};

extern "C" void UndoAndEndBySignal(int signal_number) {
  const int saved_errno = errno;
  const int out = parting_fd.load();
  const int length = parting_length.load();
  if (out >= 0 && length > 0) (void)!::write(out, parting, static_cast<std::size_t>(length));
  if (const int fd = terminal_fd.load(); fd >= 0) {
    DrainReplies(fd);
    ::tcsetattr(fd, TCSANOW, &terminal_settings);
  }
  if (const pid_t child = child_to_signal.load(); child > 0) ::kill(child, signal_number);
  if (const char* path = file_to_remove.load()) ::unlink(path);
  // SA_RESETHAND has put the default action back. The signal raised here
  // is held until the handler returns, and then ends the tool; a fault
  // that is not raised but happens again on return does the same.
  ::raise(signal_number);
  errno = saved_errno;
}

void InstallOnce() {
  static const bool installed = [] {
    const std::vector<int>& signals = FatalSignals();
    struct sigaction action {};
    action.sa_handler = UndoAndEndBySignal;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    // One undo at a time: no other fatal signal runs the handler again
    // halfway through.
    for (int signal_number : signals) sigaddset(&action.sa_mask, signal_number);
    for (int signal_number : signals) {
      struct sigaction previous;
      if (::sigaction(signal_number, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN ||
          IgnoredAtStart(signal_number))
        continue;
      ::sigaction(signal_number, &action, nullptr);
    }
    return true;
  }();
  (void)installed;
}

}  // namespace

RestoreTerminalOnFatalSignal::RestoreTerminalOnFatalSignal(int fd, const termios& settings) {
  InstallOnce();
  [[maybe_unused]] const int before = terminal_fd.exchange(-1);
  assert(before == -1 && "one terminal at a time");
  terminal_settings = settings;
  terminal_fd.store(fd);
}

RestoreTerminalOnFatalSignal::~RestoreTerminalOnFatalSignal() {
  parting_length.store(0);
  replies_due.store(0);
  terminal_fd.store(-1);
}

void RestoreTerminalOnFatalSignal::SetParting(int fd, std::string_view text) {
  parting_length.store(0);
  if (text.empty() || text.size() >= sizeof parting) return;
  std::memcpy(parting, text.data(), text.size());
  parting_fd.store(fd);
  parting_length.store(static_cast<int>(text.size()));
}

void RestoreTerminalOnFatalSignal::SetRepliesDueFor(long milliseconds) {
  replies_due.store(0);
  timespec now{};
  if (milliseconds <= 0 || ::clock_gettime(CLOCK_MONOTONIC, &now) != 0) return;
  long seconds = static_cast<long>(now.tv_sec) + milliseconds / 1000;
  long nanoseconds = now.tv_nsec + (milliseconds % 1000) * 1000000;
  if (nanoseconds >= 1000000000) {
    ++seconds;
    nanoseconds -= 1000000000;
  }
  replies_until_seconds.store(seconds);
  replies_until_nanoseconds.store(nanoseconds);
  replies_due.store(1);
}

RemoveFileOnFatalSignal::RemoveFileOnFatalSignal(const char* path)
    : path_(new char[std::strlen(path) + 1]) {
  std::strcpy(path_.get(), path);
  InstallOnce();
  const char* nothing = nullptr;
  [[maybe_unused]] const bool first = file_to_remove.compare_exchange_strong(nothing, path_.get());
  assert(first && "one file at a time");
}

RemoveFileOnFatalSignal::~RemoveFileOnFatalSignal() {
  if (path_) file_to_remove.store(nullptr);
}

void SetChildForFatalSignal(pid_t child) {
  if (child > 0) InstallOnce();
  child_to_signal.store(child);
}

}  // namespace ccommit
