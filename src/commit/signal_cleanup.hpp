#pragma once

#include <csignal>
#include <memory>
#include <utility>
#include <vector>

namespace ccommit {

// While armed, each terminating signal (base/signals.hpp) that the tool was
// not started ignoring ends the tool cleanly: the handler passes the signal
// on to the child being run, if any (so that git does not go on to commit
// alone), removes the file at `path`, and ends the tool by that same signal.
// A signal the tool was started ignoring stays ignored. One file at a time;
// disarmed by the destructor, which puts the previous dispositions back.
class RemoveFileOnFatalSignal {
 public:
  explicit RemoveFileOnFatalSignal(const char* path);
  RemoveFileOnFatalSignal(RemoveFileOnFatalSignal&& other) noexcept = default;
  RemoveFileOnFatalSignal& operator=(RemoveFileOnFatalSignal&&) = delete;
  ~RemoveFileOnFatalSignal();

 private:
  std::unique_ptr<char[]> path_;  // the handler's own copy; never moves
  std::vector<std::pair<int, struct sigaction>> previous_;  // the signals handled
};

}  // namespace ccommit
