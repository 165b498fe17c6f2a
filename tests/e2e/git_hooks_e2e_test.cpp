// Real git with hooks that leave processes behind or keep git waiting: the
// run ends with git, and an end of the tool is an end of git.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "e2e/real_git.hpp"

namespace ccommit::e2e {
namespace {

class GitHooksTest : public RealGitTest {
 protected:
  // What the hooks left running is ended by the process numbers they noted.
  void TearDown() override {
    for (const char* name : {"background-pid", "hook-pid"}) KillRecorded(name);
  }

  void KillRecorded(const std::string& name) {
    if (WaitForFile(home_ / name, 0)) ::kill(RecordedPid(name), SIGKILL);
  }

  void InstallHook(const std::string& name, const std::string& body) {
    repo_.WriteFile(".git/hooks/" + name, "#!/bin/sh\n" + body, 0755);
  }

  pid_t RecordedPid(const std::string& name) {
    return static_cast<pid_t>(std::stol(testing_support::ReadFile(home_ / name)));
  }
};

struct BackgroundJobCase {
  const char* label;
  const char* hook;
  const char* start;  // starts the job; $! is then its process number
};

TEST_F(GitHooksTest, HookThatLeavesAJobBehindDoesNotHoldTheRunUp) {
  const BackgroundJobCase cases[] = {
      {"post_commit_job", "post-commit", "sleep 30 &"},
      {"post_commit_new_session", "post-commit", "setsid sleep 30 &"},
      {"pre_commit_job", "pre-commit", "sleep 30 &"},
  };
  bool first = true;
  for (const BackgroundJobCase& c : cases) {
    SCOPED_TRACE(c.label);
    if (std::string(c.start).starts_with("setsid") && Shell("command -v setsid").exit_code != 0)
      continue;  // no setsid command here
    if (!first) {
      repo_.WriteFile("file", c.label);
      ASSERT_EQ(Git("add file").exit_code, 0);
    }
    InstallHook(c.hook, "echo hook ran\n" + std::string(c.start) + "\necho $! > '" +
                            (home_ / "background-pid") + "'\n");
    RunningProcess tool(CommitSpec("fix\nui\nround " + std::string(c.label) + "\n\n\n\n"));
    RunResult result = tool.Finish(15);  // the job would hold the run for 30 s
    KillRecorded("background-pid");
    ::unlink((repo_ / ".git/hooks/" + c.hook).c_str());
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_NE(result.out.find("hook ran"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("] fix(ui): round " + std::string(c.label) + "\n"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(tmp_.List(), "");
    first = false;
  }
}

TEST_F(GitHooksTest, TerminatingTheToolAloneEndsGitBeforeItCommits) {
  InstallHook("pre-commit", "echo $PPID > '" + (home_ / "git-pid") + "'\necho $$ > '" +
                                (home_ / "hook-pid") + "'\n: > '" + (home_ / "ready") +
                                "'\nexec sleep 30\n");
  RunningProcess tool(CommitSpec("fix\nui\nnever made\n\n\n\n"));
  ASSERT_TRUE(WaitForFile(home_ / "ready"));
  ::kill(tool.pid(), SIGTERM);
  ASSERT_TRUE(tool.WaitUntilEnded());
  EXPECT_TRUE(WaitUntilGone(RecordedPid("git-pid"), 10)) << "git was left running";
  KillRecorded("hook-pid");  // git, if alive, would now commit
  RunResult result = tool.Finish();
  EXPECT_EQ(result.signal, SIGTERM);
  EXPECT_EQ(tmp_.List(), "");
  EXPECT_NE(Git("rev-parse -q --verify HEAD").exit_code, 0) << "a commit was made";
}

}  // namespace
}  // namespace ccommit::e2e
