// Which signals the tool treats as ending it, on each system it is built for.
#include "base/signals.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace ccommit {
namespace {

std::set<int> AsSet(const std::vector<int>& signals) { return {signals.begin(), signals.end()}; }

// What each system gets: every signal whose default action ends the process
// and that an application may handle. The real-time range is the one the C
// library leaves to applications (on glibc from SIGRTMIN, above the two it
// keeps; on FreeBSD 65 to 126, above SIGTHR and SIGLIBRT, which the threads
// and real-time libraries keep).
std::set<int> Expected() {
  std::set<int> expected = {SIGHUP,  SIGINT,    SIGQUIT, SIGTERM, SIGALRM, SIGUSR1,
                            SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ,
                            // and with a core
                            SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSEGV, SIGSYS, SIGTRAP};
#if defined(__linux__)
  expected.insert({SIGPOLL, SIGPWR});
#ifdef SIGSTKFLT
  expected.insert(SIGSTKFLT);
#endif
#endif
#ifdef SIGEMT
  expected.insert(SIGEMT);  // FreeBSD, macOS and the other BSDs: ends with a core
#endif
#if defined(SIGRTMIN) && defined(SIGRTMAX)
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number)
    expected.insert(signal_number);
#endif
  return expected;
}

TEST(FatalSignalsTest, AreThoseThatEndAProcessAndMayBeHandled) {
  EXPECT_EQ(AsSet(FatalSignals()), Expected());
  EXPECT_EQ(FatalSignals().size(), Expected().size()) << "a signal is listed twice";
}

TEST(FatalSignalsTest, LeaveOutWhatTheSystemKeepsAndWhatDoesNotEnd) {
  std::set<int> never = {SIGKILL, SIGSTOP, SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT,
                         SIGCHLD, SIGURG,  SIGWINCH,
                         SIGPIPE};  // ignored by the tool, so that writes fail instead
#if defined(__FreeBSD__)
  never.insert({SIGTHR, SIGLIBRT, SIGINFO, SIGIO});
#endif
#if defined(__linux__) && defined(SIGRTMIN)
  for (int kept = 32; kept < SIGRTMIN; ++kept) never.insert(kept);  // glibc's own
#endif
  const std::set<int> fatal = AsSet(FatalSignals());
  for (int signal_number : never) EXPECT_EQ(fatal.count(signal_number), 0u) << signal_number;
}

TEST(FatalSignalsTest, TheCoreDumpingOnesAreNotHeldBack) {
  // A fault that is held back cannot be handled: only the asynchronous
  // ones are ever blocked.
  const std::set<int> terminating = AsSet(TerminatingSignals());
  for (int signal_number : CoreDumpingSignals())
    EXPECT_EQ(terminating.count(signal_number), 0u) << signal_number;
}

}  // namespace
}  // namespace ccommit
