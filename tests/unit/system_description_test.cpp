#include "base/system_description.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "base/signals.hpp"

namespace ccommit {
namespace {

TEST(SystemDescriptionTest, ErrnoDescriptionsAreInLowerCase) {
  EXPECT_EQ(DescribeErrno(ENOENT), "no such file or directory");
  EXPECT_EQ(DescribeErrno(ENOEXEC), "exec format error");
  EXPECT_EQ(DescribeErrno(EACCES), "permission denied");
}

// The same words on every system, whatever its C library's strsignal says
// ("Abort trap" on the BSDs, "Killed: 9" on macOS).
TEST(SystemDescriptionTest, SignalsAreDescribedAlikeEverywhere) {
  const struct {
    int signal_number;
    const char* text;
  } cases[] = {
      {SIGKILL, "killed"},       {SIGTERM, "terminated"},        {SIGINT, "interrupt"},
      {SIGQUIT, "quit"},         {SIGABRT, "aborted"},           {SIGSEGV, "segmentation fault"},
      {SIGPIPE, "broken pipe"},  {SIGTRAP, "trace/breakpoint trap"},
      {SIGHUP, "hangup"},        {SIGUSR1, "user defined signal 1"},
#ifdef SIGEMT
      {SIGEMT, "emt trap"},
#endif
#if defined(SIGRTMIN) && defined(SIGRTMAX)
      {SIGRTMIN + 1, "real-time signal 1"},
#endif
  };
  for (const auto& c : cases) EXPECT_EQ(DescribeSignal(c.signal_number), c.text) << c.signal_number;
}

// Every signal that can end the tool or git is described in words: one a
// system adds and the table lacks would be reported by number.
TEST(SystemDescriptionTest, EverySignalThatEndsAProcessHasWords) {
  std::vector<int> signals = FatalSignals();
  signals.insert(signals.end(), {SIGKILL, SIGPIPE, SIGSTOP, SIGTSTP, SIGTTIN, SIGTTOU});
  for (int signal_number : signals) {
    const std::string text = DescribeSignal(signal_number);
    EXPECT_NE(text, "signal " + std::to_string(signal_number));
    EXPECT_EQ(text.find(':'), std::string::npos) << text;
  }
}

TEST(SystemDescriptionTest, SignalWithoutADescriptionIsNamedByNumber) {
  EXPECT_EQ(DescribeSignal(1000), "signal 1000");
}

}  // namespace
}  // namespace ccommit
