// The runner of a child with its output captured, on its own: how the child
// ended, what it wrote, and when the run is over.
#include "base/child_process.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "support/temp_dir.hpp"

namespace ccommit {
namespace {

Expected<ProcessEnd> RunShell(const std::string& script) {
  return RunCapturingOutput("/bin/sh", {"sh", "-c", script});
}

struct EndCase {
  const char* script;
  bool signaled;
  int code;
};

TEST(RunCapturingOutputTest, TellsHowTheChildEnded) {
  const EndCase cases[] = {
      {"exit 0", false, 0},
      {"exit 3", false, 3},
      {"exit 255", false, 255},
      {"kill -s TERM $$", true, SIGTERM},
      {"kill -s KILL $$", true, SIGKILL},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.script);
    Expected<ProcessEnd> end = RunShell(c.script);
    ASSERT_TRUE(end) << end.error().text;
    EXPECT_EQ(end->signaled, c.signaled);
    EXPECT_EQ(end->code, c.code);
    EXPECT_FALSE(end->core_dumped);
  }
}

TEST(RunCapturingOutputTest, CapturesBothStreamsInTheOrderWritten) {
  Expected<ProcessEnd> end = RunShell("echo one; echo two >&2; echo three; cat; echo four >&2");
  ASSERT_TRUE(end) << end.error().text;
  EXPECT_EQ(end->output.view(), "one\ntwo\nthree\nfour\n");  // cat read /dev/null
  EXPECT_TRUE(end->output.complete());
}

TEST(RunCapturingOutputTest, CapturesMoreThanAPipeHolds) {
  Expected<ProcessEnd> end = RunShell("head -c 1000000 /dev/zero | tr '\\0' x; echo end");
  ASSERT_TRUE(end) << end.error().text;
  EXPECT_EQ(end->output.view(), std::string(1000000, 'x') + "end\n");
}

// A child that ends while its own child keeps the pipe open: the run is over
// with the child, and what was written before that is all there.
TEST(RunCapturingOutputTest, EndsWithTheChildNotWithWhatKeepsThePipeOpen) {
  testing_support::TempDir dir;
  std::string pid_file = dir / "pid";
  Expected<ProcessEnd> end =
      RunShell("echo before; sleep 30 & echo $! > '" + pid_file + "'; echo after; exit 4");
  ASSERT_TRUE(end) << end.error().text;
  pid_t left_behind = static_cast<pid_t>(std::stol(testing_support::ReadFile(pid_file)));
  bool still_running = ::kill(left_behind, 0) == 0;
  ::kill(left_behind, SIGKILL);
  EXPECT_TRUE(still_running) << "the run waited for the process left behind";
  EXPECT_EQ(end->output.view(), "before\nafter\n");
  EXPECT_EQ(end->code, 4);
}

TEST(RunCapturingOutputTest, ProgramThatCannotBeStartedIsAnError) {
  Expected<ProcessEnd> end = RunCapturingOutput("/nonexistent/git", {"git"});
  if (end) GTEST_SKIP() << "exec failures are not reported here (emulation, valgrind)";
  EXPECT_EQ(end.error().text, "fork/exec /nonexistent/git: no such file or directory");
}

}  // namespace
}  // namespace ccommit
