#pragma once

#include <csignal>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace ccommit::e2e {

// Path of the built ccommit binary.
const char* BinaryPath();

// How to start a process. Unless `program` is set, the ccommit binary runs.
struct RunSpec {
  std::vector<std::string> arguments;  // after argv[0]
  std::optional<std::string> argv0;    // defaults to the program's path
  std::string program;
  std::string input;                   // piped to standard input, then closed
  std::string directory;               // working directory; empty: unchanged
  std::map<std::string, std::optional<std::string>> environment;  // nullopt: unset
  bool close_output_early = false;     // standard output is a pipe nobody reads
  std::vector<int> ignored_signals;    // started with these ignored...
  std::vector<int> blocked_signals;    // ...and these blocked
};

struct RunResult {
  std::string out;
  std::string err;
  int exit_code = -1;  // when it exited
  int signal = 0;      // when a signal ended it
};

// A started process with its standard output and error on pipes, in a
// process group of its own.
class RunningProcess {
 public:
  explicit RunningProcess(const RunSpec& spec);
  ~RunningProcess();
  RunningProcess(const RunningProcess&) = delete;
  RunningProcess& operator=(const RunningProcess&) = delete;

  pid_t pid() const { return pid_; }
  // Waits until the process has ended, for at most `timeout_seconds`,
  // without reaping it (nor killing what it left in its group): Finish
  // still gives the result.
  bool WaitUntilEnded(int timeout_seconds = 30);
  // Feeds the input, collects the output and waits, killing the process
  // after `timeout_seconds` (the result then says so in `err`).
  RunResult Finish(int timeout_seconds = 60);

 private:
  void FeedInput();

  pid_t pid_ = -1;
  std::size_t fed_ = 0;
  int in_ = -1, out_ = -1, err_ = -1;
  std::string input_;
};

RunResult RunTool(const RunSpec& spec);

// `spec` run through "sh -c" that does `setup` (a ulimit, a trap) first
// and then execs the ccommit binary with the spec's arguments.
RunSpec UnderShell(RunSpec spec, const std::string& setup);

// The last line of `out`, with its line end.
std::string LastLine(const std::string& out);

// Runs a shell command line; returns its exit code and standard output.
RunResult Shell(const std::string& command, const std::string& directory = "");

// Waits until the process `pid` (not a child of the test) is gone or a
// zombie, for at most `timeout_seconds`.
bool WaitUntilGone(pid_t pid, int timeout_seconds = 30);

// Waits until `path` exists, for at most `timeout_seconds`.
bool WaitForFile(const std::string& path, int timeout_seconds = 30);

}  // namespace ccommit::e2e
