#pragma once

#include <string>
#include <vector>

#include "base/captured_output.hpp"
#include "base/error.hpp"
#include "base/signals.hpp"

namespace ccommit {

// How a child process ended, and what it wrote.
struct ProcessEnd {
  bool signaled = false;  // ended by a signal rather than by exiting
  int code = 0;           // exit code, or the number of the signal
  bool core_dumped = false;
  CapturedOutput output;  // standard output and standard error, as interleaved
};

// Runs `program` (a path) with `arguments` (argv[0] first), standard input
// on /dev/null and standard output and standard error into one pipe, and
// reads the pipe while waiting for the child itself to end. Once the child
// has ended, what is already in the pipe is read without waiting, and the
// run is over: a process the child left behind holding the pipe (a hook's
// background job) does not hold it up.
//
// The child gets the tool's working directory and environment, an empty
// signal mask, and every signal the tool changed back as the caller gave it
// to the tool: ignored if it was ignored then (see NoteSignalsIgnoredAtStart),
// else at its default. SIGCHLD is always at its default, since the tool
// catches it to learn of the child's end.
//
// Errors: the child could not be started ("fork/exec PATH: cause"), or the
// system failed around the run.
Expected<ProcessEnd> RunCapturingOutput(const std::string& program,
                                        const std::vector<std::string>& arguments);

// "signal: " and the signal's description, with " (core dumped)" when the
// system reports one.
std::string DescribeSignalEnd(int signal_number, bool core_dumped);

// While it lives, the tool ignores SIGINT and SIGQUIT, as a shell does while
// a foreground command runs: the keystroke reaches the child, which decides.
class IgnoreInterrupts {
 private:
  IgnoreSignal interrupt_{SIGINT};
  IgnoreSignal quit_{SIGQUIT};
};

}  // namespace ccommit
