#pragma once

#include <csignal>
#include <string>
#include <vector>

#include "base/error.hpp"

namespace ccommit {

// How a child process ended, and everything it wrote.
struct ProcessEnd {
  bool signaled = false;  // ended by a signal rather than by exiting
  int code = 0;           // exit code, or the number of the signal
  bool core_dumped = false;
  std::string output;     // standard output and standard error, as interleaved
};

// Runs `program` (a path) with `arguments` (argv[0] first), standard input
// on /dev/null and standard output and standard error into one pipe, read to
// its end before the child is waited for. The child gets the tool's working
// directory and environment, default signal dispositions and an empty signal
// mask. Errors: the child could not be started ("fork/exec PATH: cause"), or
// the system failed around the run.
Expected<ProcessEnd> RunCapturingOutput(const std::string& program,
                                        const std::vector<std::string>& arguments);

// "signal: " and the signal's description, with " (core dumped)" when the
// system reports one.
std::string DescribeSignalEnd(int signal_number, bool core_dumped);

// While it lives, the tool ignores SIGINT and SIGQUIT, as a shell does while
// a foreground command runs: the keystroke reaches the child, which decides.
class IgnoreInterrupts {
 public:
  IgnoreInterrupts();
  ~IgnoreInterrupts();
  IgnoreInterrupts(const IgnoreInterrupts&) = delete;
  IgnoreInterrupts& operator=(const IgnoreInterrupts&) = delete;

 private:
  struct sigaction previous_interrupt_;
  struct sigaction previous_quit_;
};

}  // namespace ccommit
