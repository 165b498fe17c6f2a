#include "commit/signal_cleanup.hpp"

#include <array>
#include <atomic>
#include <cassert>
#include <cstring>
#include <unistd.h>

namespace ccommit {
namespace {

constexpr std::array<int, 4> kFatalSignals = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

static_assert(std::atomic<const char*>::is_always_lock_free,
              "the signal handler reads the path through a lock-free atomic");
std::atomic<const char*> armed_path{nullptr};
std::array<struct sigaction, kFatalSignals.size()> previous_actions;

extern "C" void RemoveFileAndEndBySignal(int signal_number) {
  if (const char* path = armed_path.load()) ::unlink(path);
  // SA_RESETHAND has put the default action back; the raised signal is
  // delivered as soon as the handler returns and ends the process.
  ::raise(signal_number);
}

}  // namespace

HoldFatalSignals::HoldFatalSignals() {
  sigset_t held;
  sigemptyset(&held);
  for (int signal_number : kFatalSignals) sigaddset(&held, signal_number);
  sigprocmask(SIG_BLOCK, &held, &previous_);
}

HoldFatalSignals::~HoldFatalSignals() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

RemoveFileOnFatalSignal::RemoveFileOnFatalSignal(const char* path)
    : path_(new char[std::strlen(path) + 1]) {
  std::strcpy(path_.get(), path);
  const char* nothing_armed = nullptr;
  [[maybe_unused]] bool first = armed_path.compare_exchange_strong(nothing_armed, path_.get());
  assert(first && "one file at a time");

  struct sigaction action {};
  action.sa_handler = RemoveFileAndEndBySignal;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
    sigaction(kFatalSignals[i], nullptr, &previous_actions[i]);
    if (previous_actions[i].sa_handler != SIG_IGN) sigaction(kFatalSignals[i], &action, nullptr);
  }
}

RemoveFileOnFatalSignal::~RemoveFileOnFatalSignal() {
  if (!path_) return;  // moved from
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i)
    sigaction(kFatalSignals[i], &previous_actions[i], nullptr);
  armed_path.store(nullptr);
}

}  // namespace ccommit
