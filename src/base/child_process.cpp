#include "base/child_process.hpp"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/fd.hpp"
#include "base/fd_io.hpp"
#include "base/signals.hpp"
#include "base/system_description.hpp"

extern char** environ;

namespace ccommit {
namespace {

// The child's dispositions: every signal that the tool ignores or handles
// now goes back to its default, unless the tool was started with it ignored,
// as a shell leaves a signal ignored for its commands. (A handled signal
// would become the default on exec anyway; naming it does no harm.)
sigset_t SignalsToDefault() {
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int signal_number = 1; signal_number <= HighestSignal(); ++signal_number) {
    struct sigaction current;
    if (sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler == SIG_DFL) continue;
    if (!IgnoredAtStart(signal_number)) sigaddset(&defaults, signal_number);
  }
  return defaults;
}

class SpawnSettings {
 public:
  SpawnSettings() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attributes_);
  }
  ~SpawnSettings() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }
  SpawnSettings(const SpawnSettings&) = delete;
  SpawnSettings& operator=(const SpawnSettings&) = delete;

  // Returns 0 or an errno value.
  int Prepare(int output_fd) {
    static constexpr char kNullDevice[] = "/dev/null";
    if (int e = posix_spawn_file_actions_addopen(&actions_, 0, kNullDevice, O_RDONLY, 0)) return e;
    if (int e = posix_spawn_file_actions_adddup2(&actions_, output_fd, 1)) return e;
    if (int e = posix_spawn_file_actions_adddup2(&actions_, output_fd, 2)) return e;

    sigset_t defaults = SignalsToDefault();
    sigset_t empty;
    sigemptyset(&empty);
    if (int e = posix_spawnattr_setsigdefault(&attributes_, &defaults)) return e;
    if (int e = posix_spawnattr_setsigmask(&attributes_, &empty)) return e;
    return posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }

  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attributes() const { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

Error SystemError(const std::string& what, int error) {
  return Error{what + ": " + DescribeErrno(error)};
}

// Waits for `child`, retrying on EINTR. Returns 0 or an errno value.
int WaitFor(pid_t child, int& status) {
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

}  // namespace

std::string DescribeSignalEnd(int signal_number, bool core_dumped) {
  return "signal: " + DescribeSignal(signal_number) + (core_dumped ? " (core dumped)" : "");
}

Expected<ProcessEnd> RunCapturingOutput(const std::string& program,
                                        const std::vector<std::string>& arguments) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return SystemError("pipe", errno);
  Fd read_end(pipe_fds[0]);
  Fd write_end(pipe_fds[1]);
  // Neither end may leak into the child; its copies on descriptors 1 and 2 do.
  ::fcntl(read_end.get(), F_SETFD, FD_CLOEXEC);
  ::fcntl(write_end.get(), F_SETFD, FD_CLOEXEC);

  SpawnSettings settings;
  if (int e = settings.Prepare(write_end.get())) return SystemError("posix_spawn", e);

  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  pid_t child;
  if (int e = ::posix_spawn(&child, program.c_str(), settings.actions(), settings.attributes(),
                            argv.data(), environ))
    return SystemError("fork/exec " + program, e);
  write_end.close();  // so that the pipe reaches end of file when the child is done

  ProcessEnd end;
  int read_error = ReadToEnd(read_end.get(), end.output);
  read_end.close();
  int status = 0;
  if (int e = WaitFor(child, status)) return SystemError("wait", e);
  if (read_error) return SystemError("read git output", read_error);

  if (WIFSIGNALED(status)) {
    end.signaled = true;
    end.code = WTERMSIG(status);
#ifdef WCOREDUMP
    end.core_dumped = WCOREDUMP(status);
#endif
  } else {
    end.code = WEXITSTATUS(status);
  }
  return end;
}

IgnoreInterrupts::IgnoreInterrupts() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &previous_interrupt_);
  sigaction(SIGQUIT, &ignore, &previous_quit_);
}

IgnoreInterrupts::~IgnoreInterrupts() {
  sigaction(SIGINT, &previous_interrupt_, nullptr);
  sigaction(SIGQUIT, &previous_quit_, nullptr);
}

}  // namespace ccommit
