#include "base/signals.hpp"

namespace ccommit {
namespace {

sigset_t ignored_at_start;
bool ignored_at_start_noted = false;

std::vector<int> ListTerminatingSignals() {
  std::vector<int> signals = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGALRM, SIGUSR1,
                              SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ};
  // SIGPOLL ends a process where it exists under that name (on Linux it is
  // SIGIO); FreeBSD names only SIGIO, which it ignores by default.
#ifdef SIGPOLL
  signals.push_back(SIGPOLL);
#endif
#ifdef SIGSTKFLT
  signals.push_back(SIGSTKFLT);
#endif
#if defined(SIGPWR) && defined(__linux__)
  signals.push_back(SIGPWR);  // elsewhere it may be ignored by default
#endif
#if defined(SIGLOST) && SIGLOST != SIGPWR
  signals.push_back(SIGLOST);
#endif
#if defined(SIGRTMIN) && defined(SIGRTMAX)
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number)
    signals.push_back(signal_number);
#endif
  return signals;
}

std::vector<int> ListCoreDumpingSignals() {
  std::vector<int> signals = {SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSEGV, SIGSYS, SIGTRAP};
#ifdef SIGEMT
  signals.push_back(SIGEMT);
#endif
  return signals;
}

}  // namespace

int HighestSignal() {
#if defined(SIGRTMAX)
  return SIGRTMAX;
#elif defined(NSIG)
  return NSIG - 1;
#else
  return 64;
#endif
}

void NoteSignalsIgnoredAtStart() {
  sigemptyset(&ignored_at_start);
  for (int signal_number = 1; signal_number <= HighestSignal(); ++signal_number) {
    struct sigaction current;
    if (sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler != SIG_IGN) continue;
    sigaddset(&ignored_at_start, signal_number);
    // Said once more: nothing changes on a real system, but a user-mode
    // emulator (qemu running a 32-bit build) keeps handlers of its own
    // underneath an inherited SIG_IGN, which then would not reach the
    // programs the tool starts.
    sigaction(signal_number, &current, nullptr);
  }
  ignored_at_start_noted = true;
}

bool IgnoredAtStart(int signal_number) {
  return ignored_at_start_noted && sigismember(&ignored_at_start, signal_number) == 1;
}

const std::vector<int>& TerminatingSignals() {
  static const std::vector<int> signals = ListTerminatingSignals();
  return signals;
}

const std::vector<int>& CoreDumpingSignals() {
  static const std::vector<int> signals = ListCoreDumpingSignals();
  return signals;
}

const std::vector<int>& FatalSignals() {
  static const std::vector<int> signals = [] {
    std::vector<int> all = TerminatingSignals();
    all.insert(all.end(), CoreDumpingSignals().begin(), CoreDumpingSignals().end());
    return all;
  }();
  return signals;
}

HoldTerminatingSignals::HoldTerminatingSignals() {
  sigset_t held;
  sigemptyset(&held);
  for (int signal_number : TerminatingSignals()) sigaddset(&held, signal_number);
  sigprocmask(SIG_BLOCK, &held, &previous_);
}

HoldTerminatingSignals::~HoldTerminatingSignals() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

IgnoreSignal::IgnoreSignal(int signal_number) : signal_number_(signal_number) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(signal_number_, &ignore, &previous_);
}

IgnoreSignal::~IgnoreSignal() { sigaction(signal_number_, &previous_, nullptr); }

}  // namespace ccommit
