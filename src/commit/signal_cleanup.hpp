#pragma once

#include <csignal>
#include <memory>

namespace ccommit {

// Holds SIGINT, SIGQUIT, SIGTERM and SIGHUP back for its lifetime, so that a
// file can be created and its removal armed with no signal in between.
class HoldFatalSignals {
 public:
  HoldFatalSignals();
  ~HoldFatalSignals();
  HoldFatalSignals(const HoldFatalSignals&) = delete;
  HoldFatalSignals& operator=(const HoldFatalSignals&) = delete;

 private:
  sigset_t previous_;
};

// While armed, SIGINT, SIGQUIT, SIGTERM or SIGHUP first removes the file at
// `path` (with unlink, the only thing done in the handler) and then ends the
// tool by that same signal. A signal the tool was started ignoring stays
// ignored. One file at a time; disarmed by the destructor, which puts the
// previous dispositions back.
class RemoveFileOnFatalSignal {
 public:
  explicit RemoveFileOnFatalSignal(const char* path);
  RemoveFileOnFatalSignal(RemoveFileOnFatalSignal&& other) noexcept = default;
  RemoveFileOnFatalSignal& operator=(RemoveFileOnFatalSignal&&) = delete;
  ~RemoveFileOnFatalSignal();

 private:
  std::unique_ptr<char[]> path_;  // the handler's own copy; never moves
};

}  // namespace ccommit
