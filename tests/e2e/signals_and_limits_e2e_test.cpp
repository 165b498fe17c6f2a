// The git run under limits and with the caller's ignored signals, with a
// stand-in git: the tool ends cleanly, leaves nothing behind, and starts git
// as the caller would have it.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "e2e/stand_in_git.hpp"

namespace ccommit::e2e {
namespace {

class SignalsAndLimitsTest : public StandInGitTest {};

#if defined(__SANITIZE_ADDRESS__)
#define CCOMMIT_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CCOMMIT_UNDER_ASAN 1
#endif
#endif

struct MemoryCase {
  const char* label;
  std::string input;
  const char* git_output_bytes;
  const char* git_exit;
  std::string last_line;
  int status;
};

TEST_F(SignalsAndLimitsTest, RunningOutOfMemoryIsReportedNotAnAbort) {
#ifdef CCOMMIT_UNDER_ASAN
  GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#endif
  // Small, so that twice the limit is quickly written and read.
  const std::string kLimit = "ulimit -v 16384";  // KiB
  RunSpec probe = UnderShell(Spec(), kLimit);
  probe.arguments.push_back("-author");
  if (RunTool(probe).exit_code != 0) GTEST_SKIP() << "the tool cannot start under " << kLimit;

  const char* kTooMuch = "33554432";  // bytes, twice the limit
  const MemoryCase cases[] = {
      {"git_output_exit_0", kPlainAnswers, kTooMuch, "0",
       "the rest of git's output was too large to show\n", 0},
      {"git_output_exit_1", kPlainAnswers, kTooMuch, "1",
       "the rest of git's output was too large to show\n", 1},
      {"answer", "fix\nui\n" + std::string(33554432, 's') + "\n\n\n\n", "", "0",
       "out of memory\n", 1},
  };
  for (const MemoryCase& c : cases) {
    SCOPED_TRACE(c.label);
    ForgetGitRun();
    RunSpec spec = UnderShell(Spec(c.input), kLimit);
    spec.environment["STAND_IN_GIT_BULK"] = c.git_output_bytes;
    spec.environment["STAND_IN_GIT_EXIT"] = c.git_exit;
    RunResult result = RunTool(spec);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(LastLine(result.out), c.last_line);
    EXPECT_EQ(result.exit_code, c.status);
    EXPECT_EQ(LeftInTmp(), "");
  }
}

// The bits of signals 1 to 31 in a SigIgn mask: the system's own reserved
// signals above them (glibc ignores two in every child it spawns) are not
// the caller's.
constexpr unsigned long long kStandardSignals = 0x7fffffffULL;

unsigned long long MaskOf(const std::vector<int>& signals) {
  unsigned long long mask = 0;
  for (int signal_number : signals) mask |= 1ULL << (signal_number - 1);
  return mask;
}

TEST_F(SignalsAndLimitsTest, GitGetsTheCallersIgnoredSignalsIgnoredAndNoOthers) {
  const std::vector<int> cases[] = {{}, {SIGHUP}, {SIGINT, SIGQUIT}, {SIGPIPE}};
  for (const std::vector<int>& ignored : cases) {
    SCOPED_TRACE(::testing::PrintToString(ignored));
    ForgetGitRun();
    RunSpec spec = Spec();
    spec.ignored_signals = ignored;
    RunResult result = RunTool(spec);
    ASSERT_EQ(result.exit_code, 0);
    std::optional<unsigned long long> git_ignores = GitIgnoredSignals();
    if (!git_ignores) GTEST_SKIP() << "no /proc to read git's signal state from";
    EXPECT_EQ(*git_ignores & kStandardSignals, MaskOf(ignored));
  }
}

}  // namespace
}  // namespace ccommit::e2e
