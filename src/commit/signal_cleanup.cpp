/*
 * Ties the removal of one file to the signals that end the process. The constructor publishes its
 * copy of the path in a process-wide atomic, then installs the handler, which finds the file
 * through that atomic alone. The destructor undoes both steps.
 */
#include "commit/signal_cleanup.hpp"

#include <atomic>
#include <cassert>
#include <cstring>
#include <unistd.h>

#include "base/child_process.hpp"
#include "base/signals.hpp"

namespace ccommit {
namespace {

static_assert(std::atomic<const char*>::is_always_lock_free,
              "the signal handler reads the path through a lock-free atomic");
std::atomic<const char*> armed_path{nullptr};

extern "C" void RemoveFileAndEndBySignal(int signal_number) {
  SignalRunningChild(signal_number);
  if (const char* path = armed_path.load()) ::unlink(path);
  // SA_RESETHAND has put the default action back; the raised signal is
  // delivered as soon as the handler returns and ends the process.
  ::raise(signal_number);
}

}  // namespace

RemoveFileOnFatalSignal::RemoveFileOnFatalSignal(const char* path)
    : path_(new char[std::strlen(path) + 1]) {
  std::strcpy(path_.get(), path);
  const std::vector<int>& signals = TerminatingSignals();
  // Reserved before anything is armed: emplace_back below then never allocates, so it cannot throw
  // with handlers installed and no destructor to run.
  previous_.reserve(signals.size());
  const char* nothing_armed = nullptr;
  [[maybe_unused]] bool first = armed_path.compare_exchange_strong(nothing_armed, path_.get());
  assert(first && "one file at a time");

  struct sigaction action {};
  action.sa_handler = RemoveFileAndEndBySignal;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  // Blocks the other terminating signals while the handler runs, so that none interrupts it before
  // the unlink.
  for (int signal_number : signals) sigaddset(&action.sa_mask, signal_number);
  for (int signal_number : signals) {
    struct sigaction previous;
    if (sigaction(signal_number, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN)
      continue;
    if (sigaction(signal_number, &action, nullptr) == 0) previous_.emplace_back(signal_number, previous);
  }
}

RemoveFileOnFatalSignal::~RemoveFileOnFatalSignal() {
  if (!path_) return;  // moved from
  // Handlers go first: a signal arriving between the two steps still finds the path, which is
  // freed only afterwards.
  for (const auto& [signal_number, previous] : previous_) sigaction(signal_number, &previous, nullptr);
  armed_path.store(nullptr);
}

}  // namespace ccommit
