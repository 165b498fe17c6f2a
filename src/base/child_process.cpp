#include "base/child_process.hpp"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/fatal_signals.hpp"
#include "base/fd.hpp"
#include "base/self_pipe.hpp"
#include "base/system_description.hpp"

extern char** environ;

namespace ccommit {
namespace {

static_assert(std::atomic<int>::is_always_lock_free,
              "the signal handler reads this through a lock-free atomic");

// The write end of the self-pipe that SIGCHLD makes readable; -1 when none.
std::atomic<int> child_end_notice{-1};

extern "C" void NoteChildEnd(int) { SelfPipe::Notify(child_end_notice.load()); }

// While it lives, SIGCHLD makes fd() readable, so that one poll(2) waits for
// the child's output and for its end together. The signal is unblocked
// meanwhile; the previous disposition and mask come back at the end.
class ChildEndNotice {
 public:
  ChildEndNotice() = default;
  ChildEndNotice(const ChildEndNotice&) = delete;
  ChildEndNotice& operator=(const ChildEndNotice&) = delete;
  ~ChildEndNotice() {
    if (!started_) return;
    sigaction(SIGCHLD, &previous_action_, nullptr);
    sigprocmask(SIG_SETMASK, &previous_mask_, nullptr);
    child_end_notice.store(-1);
  }

  // Returns 0 or an errno value.
  int Start() {
    if (int e = pipe_.Open()) return e;
    child_end_notice.store(pipe_.write_fd());

    struct sigaction action {};
    action.sa_handler = NoteChildEnd;
    action.sa_flags = SA_NOCLDSTOP | SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGCHLD, &action, &previous_action_);
    sigset_t child_end;
    sigemptyset(&child_end);
    sigaddset(&child_end, SIGCHLD);
    sigprocmask(SIG_UNBLOCK, &child_end, &previous_mask_);
    started_ = true;
    return 0;
  }

  int fd() const { return pipe_.read_fd(); }
  void Drain() const { pipe_.Drain(); }

 private:
  SelfPipe pipe_;
  bool started_ = false;
  struct sigaction previous_action_;
  sigset_t previous_mask_;
};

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

// Reaps `child` once it has ended (waiting for that when `wait`), and
// withdraws it from the fatal-signal handler in the same breath (with the
// signals held, so that a handler never sees a child that has been reaped,
// whose number may be in use again). Returns 0 when it
// was reaped, EAGAIN when it is still running, or another errno value.
int Reap(pid_t child, int& status, bool wait) {
  HoldTerminatingSignals hold;
  pid_t reaped;
  while ((reaped = ::waitpid(child, &status, wait ? 0 : WNOHANG)) < 0 && errno == EINTR) {
  }
  if (reaped == 0) return EAGAIN;
  SetChildForFatalSignal(0);
  return reaped < 0 ? errno : 0;
}

// Reads, without waiting, what the pipe holds now: what the child and its
// descendants wrote before the child ended. Later writes are not ours.
void ReadWhatIsLeft(int fd, CapturedOutput& output) {
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  std::size_t left = 1 << 20;  // more than a pipe holds, where it cannot be asked
#ifdef FIONREAD
  int pending = 0;
  if (::ioctl(fd, FIONREAD, &pending) == 0 && pending >= 0) left = static_cast<std::size_t>(pending);
#endif
  while (left > 0) {
    ssize_t got = output.ReadFrom(fd, left);
    if (got > 0) {
      left -= static_cast<std::size_t>(got);
    } else if (got == 0 || errno != EINTR) {
      return;
    }
  }
}

// Reads `output_fd` into `output` until the child has been reaped. Returns
// 0, or an errno value with the child still to be reaped.
int CaptureUntilEnd(pid_t child, Fd& output_fd, ChildEndNotice& notice,
                    CapturedOutput& output, int& status) {
  for (;;) {
    // A negative descriptor is passed over by poll(2): once the pipe is at
    // its end, only the child's end is waited for.
    pollfd waiting[2] = {{notice.fd(), POLLIN, 0},
                         {output_fd.valid() ? output_fd.get() : -1, POLLIN, 0}};
    if (::poll(waiting, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (waiting[1].revents != 0) {
      ssize_t got = output.ReadFrom(output_fd.get());
      if (got == 0) output_fd.close();  // every writer is gone
      if (got < 0 && errno != EINTR && errno != EAGAIN) return errno;
    }
    if (waiting[0].revents != 0) {
      notice.Drain();
      int e = Reap(child, status, false);
      if (e == 0) break;
      if (e != EAGAIN) return e;
    }
  }
  if (output_fd.valid()) ReadWhatIsLeft(output_fd.get(), output);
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

  ChildEndNotice notice;
  if (int e = notice.Start()) return SystemError("pipe", e);
  SpawnSettings settings;
  if (int e = settings.Prepare(write_end.get())) return SystemError("posix_spawn", e);

  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  pid_t child;
  {
    HoldTerminatingSignals hold;  // the child is published before any handler runs
    if (int e = ::posix_spawn(&child, program.c_str(), settings.actions(), settings.attributes(),
                              argv.data(), environ))
      return SystemError("fork/exec " + program, e);
    SetChildForFatalSignal(child);
  }
  write_end.close();  // so that the pipe reaches end of file when the child is done

  ProcessEnd end;
  int status = 0;
  if (int read_error = CaptureUntilEnd(child, read_end, notice, end.output, status)) {
    if (int e = Reap(child, status, true)) return SystemError("wait", e);
    return SystemError("read git output", read_error);
  }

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

}  // namespace ccommit
