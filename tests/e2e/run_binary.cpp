/*
 * Starts programs for the end-to-end tests, feeds them standard input and collects their output,
 * exit code or ending signal. The RunningProcess constructor forks a child on three pipes; Finish
 * then feeds and drains those pipes until both outputs close, and reaps the child. RunTool does
 * both steps in one call, and Shell goes through it. A descriptor or pid_ of -1 means closed or
 * already reaped, which the destructor relies on.
 */
#include "e2e/run_binary.hpp"

#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace ccommit::e2e {

const char* BinaryPath() { return CCOMMIT_BINARY; }

namespace {

// A child that stops reading its input must not end the test.
const bool kBrokenPipesIgnored = (std::signal(SIGPIPE, SIG_IGN), true);

// Runs in the forked child, so it uses _exit, which skips the exit handlers and buffered output
// copied from the parent. A failed chdir and a failed exec both give 126; the text in err tells
// them apart.
[[noreturn]] void ChildFail(const char* what) {
  (void)!::write(2, what, std::char_traits<char>::length(what));
  ::_exit(126);
}

}  // namespace

RunningProcess::RunningProcess(const RunSpec& spec) : input_(spec.input) {
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (::pipe(in_pipe) || ::pipe(out_pipe) || ::pipe(err_pipe)) std::abort();
  std::string program = spec.program.empty() ? BinaryPath() : spec.program;
  std::vector<std::string> argv_strings;
  argv_strings.push_back(spec.argv0.value_or(program));
  argv_strings.insert(argv_strings.end(), spec.arguments.begin(), spec.arguments.end());
  std::vector<char*> argv;
  for (std::string& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  pid_ = ::fork();
  if (pid_ < 0) std::abort();
  if (pid_ == 0) {
    ::setpgid(0, 0);
    ::dup2(in_pipe[0], 0);
    ::dup2(out_pipe[1], 1);
    ::dup2(err_pipe[1], 2);
    // A copy of in_pipe[1] left open in the child would keep its own standard input from ever
    // ending.
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
      ::close(fd);
    if (!spec.directory.empty() && ::chdir(spec.directory.c_str()) != 0) ChildFail("chdir\n");
    for (const auto& [name, value] : spec.environment) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
    ::signal(SIGPIPE, SIG_DFL);
    // Must follow the SIGPIPE reset: an ignored signal stays ignored across execv, and the spec
    // may list SIGPIPE itself.
    for (int s : spec.ignored_signals) ::signal(s, SIG_IGN);
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int s : spec.blocked_signals) sigaddset(&blocked, s);
    ::sigprocmask(SIG_SETMASK, &blocked, nullptr);
    ::execv(program.c_str(), argv.data());
    ChildFail("exec failed\n");
  }
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  in_ = in_pipe[1];
  out_ = out_pipe[0];
  err_ = err_pipe[0];
  if (spec.close_output_early) {
    ::close(out_);
    out_ = -1;
  }
  ::fcntl(in_, F_SETFL, O_NONBLOCK);
  FeedInput();  // what fits in the pipe goes at once; Finish feeds the rest
}

// Writes from fed_ on until the input is used up or the pipe is full. On EAGAIN in_ stays open: if
// 65536 of 100000 bytes fit, the next call resumes at 65536. Otherwise closing in_ gives the child
// its end of input, at once when the input is empty.
void RunningProcess::FeedInput() {
  if (in_ < 0) return;
  while (fed_ < input_.size()) {
    ssize_t w = ::write(in_, input_.data() + fed_, input_.size() - fed_);
    if (w < 0 && errno == EAGAIN) return;
    if (w <= 0) break;  // the reader is gone
    fed_ += static_cast<std::size_t>(w);
  }
  ::close(in_);
  in_ = -1;
}

RunningProcess::~RunningProcess() {
  for (int fd : {in_, out_, err_})
    if (fd >= 0) ::close(fd);
  // After Finish pid_ is -1, and -pid_ would then name process 1.
  if (pid_ > 0) {
    ::kill(-pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

// Polling both outputs together keeps the child from blocking on one full pipe while the other is
// read. The loop ends at end of file on both, not at the child's exit, so a background process
// still holding them can keep it going until the deadline.
RunResult RunningProcess::Finish(int timeout_seconds) {
  RunResult result;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  bool timed_out = false;
  while (out_ >= 0 || err_ >= 0) {
    pollfd fds[3];
    int n = 0;
    if (in_ >= 0) fds[n++] = {in_, POLLOUT, 0};
    if (out_ >= 0) fds[n++] = {out_, POLLIN, 0};
    if (err_ >= 0) fds[n++] = {err_, POLLIN, 0};
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timed_out = true;
      break;
    }
    if (::poll(fds, n, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    for (int i = 0; i < n; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == in_) {
        FeedInput();
        continue;
      }
      char chunk[65536];
      ssize_t got = ::read(fds[i].fd, chunk, sizeof chunk);
      int& fd = fds[i].fd == out_ ? out_ : err_;
      std::string& sink = fds[i].fd == out_ ? result.out : result.err;
      if (got > 0) {
        sink.append(chunk, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        ::close(fd);
        fd = -1;
      }
    }
  }
  if (timed_out) {
    ::kill(-pid_, SIGKILL);
    result.err += "\n[test harness: killed after " + std::to_string(timeout_seconds) + " s]";
  }
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  ::kill(-pid_, SIGKILL);  // whatever it left running in its group
  pid_ = -1;
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

bool RunningProcess::WaitUntilEnded(int timeout_seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  for (;;) {
    // Zeroed because waitid with WNOHANG also returns 0 when nothing has ended yet; si_pid tells
    // the two apart.
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == pid_)
      return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

RunResult RunTool(const RunSpec& spec) { return RunningProcess(spec).Finish(); }

// The shell takes BinaryPath() as $0 and the spec's arguments as "$@", so arguments appended to
// the returned spec still reach the tool. exec keeps the process number, so the exit code or
// signal is the tool's own.
RunSpec UnderShell(RunSpec spec, const std::string& setup) {
  spec.program = "/bin/sh";
  spec.argv0 = "sh";
  std::vector<std::string> shell = {"-c", setup + "; exec \"$0\" \"$@\"", BinaryPath()};
  spec.arguments.insert(spec.arguments.begin(), shell.begin(), shell.end());
  return spec;
}

std::string LastLine(const std::string& out) {
  std::size_t end = out.size() - (out.ends_with('\n') ? 1 : 0);
  // For "a\nb\n" end is 3, rfind finds index 1 and the result is "b\n". For "\n" alone end is 0,
  // and end - 1 would wrap round and search the whole string.
  std::size_t start = end == 0 ? std::string::npos : out.rfind('\n', end - 1);
  return out.substr(start == std::string::npos ? 0 : start + 1);
}

RunResult Shell(const std::string& command, const std::string& directory) {
  RunSpec spec;
  spec.program = "/bin/sh";
  spec.argv0 = "sh";
  spec.arguments = {"-c", command};
  spec.directory = directory;
  return RunTool(spec);
}

bool WaitUntilGone(pid_t pid, int timeout_seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  for (;;) {
    if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
    // An orphan's zombie may stay while nobody reaps it.
    std::string state = Shell("ps -o stat= -p " + std::to_string(pid)).out;
    if (state.empty() || state.front() == 'Z') return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Checks existence only: the writer may not have filled the file yet.
bool WaitForFile(const std::string& path, int timeout_seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  struct stat info;
  while (::stat(path.c_str(), &info) != 0) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace ccommit::e2e
