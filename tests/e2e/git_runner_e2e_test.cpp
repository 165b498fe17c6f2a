// Failures around the git run, and signals: the error line, the exit status,
// and the message file gone afterwards.
#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "e2e/stand_in_git.hpp"

extern char** environ;

namespace ccommit::e2e {
namespace {

constexpr char kNotFound[] = "exec: \"git\": executable file not found in $PATH\n";

class GitRunnerTest : public StandInGitTest {};

TEST_F(GitRunnerTest, GitNotFoundIsReportedAndTheFileRemoved) {
  for (std::optional<std::string> path :
       {std::optional<std::string>(), std::optional<std::string>(""),
        std::optional<std::string>(tmp_.path() + ":/nonexistent")}) {
    RunSpec spec = Spec();
    spec.program = BinaryPath();
    spec.environment["PATH"] = path;
    RunResult result = RunTool(spec);
    EXPECT_EQ(LastLine(result.out), kNotFound);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(LeftInTmp(), "");
  }
}

TEST_F(GitRunnerTest, GitInTheWorkingDirectoryIsNeverRun) {
  for (std::string path : {std::string(".:") + bin_.path(), ":" + bin_.path(),
                           "/nonexistent::" + bin_.path()}) {
    RunSpec spec = Spec();
    spec.directory = bin_.path();  // holds a git
    spec.environment["PATH"] = path;
    RunResult result = RunTool(spec);
    EXPECT_EQ(LastLine(result.out),
              "exec: \"git\": cannot run executable found relative to current directory\n");
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_FALSE(GitRan());
    EXPECT_EQ(LeftInTmp(), "");
  }
}

// Under a user-mode emulator (a 32-bit build run by qemu) posix_spawn cannot
// report a failed exec: the child exits 127 instead.
bool SpawnReportsExecFailure() {
  testing_support::TempDir dir;
  dir.WriteFile("not-a-program", "junk", 0755);
  std::string path = dir / "not-a-program";
  char* argv[] = {path.data(), nullptr};
  pid_t child;
  if (::posix_spawn(&child, path.c_str(), nullptr, nullptr, argv, environ) != 0) return true;
  ::waitpid(child, nullptr, 0);
  return false;
}

TEST_F(GitRunnerTest, GitThatCannotBeStartedIsReported) {
  if (!SpawnReportsExecFailure()) GTEST_SKIP() << "exec failures are not reported under emulation";
  testing_support::TempDir broken;
  broken.WriteFile("git", "\x7f" "ELF but not really", 0755);
  RunSpec spec = Spec();
  spec.environment["PATH"] = broken.path();
  RunResult result = RunTool(spec);
  EXPECT_EQ(LastLine(result.out), "fork/exec " + broken.path() + "/git: exec format error\n");
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(LeftInTmp(), "");
}

TEST_F(GitRunnerTest, MessageFileThatCannotBeMadeIsReportedAndGitNotRun) {
  tmp_.WriteFile("plain", "");
  struct Case {
    std::string tmpdir;
    std::string cause;
  };
  for (const Case& c : {Case{tmp_ / "missing", "no such file or directory"},
                        Case{tmp_ / "plain", "not a directory"}}) {
    RunSpec spec = Spec();
    spec.environment["TMPDIR"] = c.tmpdir;
    RunResult result = RunTool(spec);
    EXPECT_TRUE(std::regex_match(
        LastLine(result.out),
        std::regex("open " + c.tmpdir + "/git_commit_[0-9]+: " + c.cause + "\n")))
        << LastLine(result.out);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_FALSE(GitRan());
  }
}

struct WriteLimitCase {
  const char* label;
  const char* setup;
  std::string answers;
};

TEST_F(GitRunnerTest, MessageThatCannotBeWrittenIsReportedAndTheFileRemoved) {
  const WriteLimitCase cases[] = {
      // A file size limit of zero makes the write fail with EFBIG.
      {"limit_zero", "trap '' XFSZ; ulimit -f 0", kPlainAnswers},
      // SIGXFSZ at its default, as a shell leaves it; a body past 512 bytes.
      {"past_the_limit", "ulimit -f 1", "fix\nui\nlong body\n" + std::string(2048, 'b') + "\n\n\n"},
  };
  for (const WriteLimitCase& c : cases) {
    SCOPED_TRACE(c.label);
    ForgetGitRun();
    RunResult result = RunTool(UnderShell(Spec(c.answers), c.setup));
    EXPECT_EQ(result.signal, 0);
    EXPECT_TRUE(std::regex_match(
        LastLine(result.out),
        std::regex("write " + tmp_.path() + "/git_commit_[0-9]+: file too large\n")))
        << LastLine(result.out);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_FALSE(GitRan());
    EXPECT_EQ(LeftInTmp(), "");
  }
}

struct GitSignalCase {
  const char* label;
  const char* signal_name;
  std::string error;
  std::vector<int> ignored;  // by the tool when it starts
  std::vector<int> blocked;
};

TEST_F(GitRunnerTest, GitEndedByASignalIsReportedWhatEverTheToolIgnoresOrBlocks) {
  const GitSignalCase cases[] = {
      {"killed", "KILL", "signal: killed\n", {}, {}},
      {"terminated", "TERM", "signal: terminated\n", {}, {}},
      // The tool ignores SIGINT while git runs and SIGPIPE throughout; git
      // gets both back at their defaults.
      {"interrupt_ignored_by_the_tool_only", "INT", "signal: interrupt\n", {}, {}},
      {"terminated_though_blocked", "TERM", "signal: terminated\n", {}, {SIGTERM, SIGINT}},
      {"broken_pipe_default_again", "PIPE", "signal: broken pipe\n", {}, {}},
  };
  for (const GitSignalCase& c : cases) {
    RunSpec spec = Spec();
    spec.environment["STAND_IN_GIT_KILL"] = c.signal_name;
    spec.environment["STAND_IN_GIT_OUTPUT"] = "never shown\\n";
    spec.ignored_signals = c.ignored;
    spec.blocked_signals = c.blocked;
    RunResult result = RunTool(spec);
    SCOPED_TRACE(c.label);
    EXPECT_EQ(LastLine(result.out), c.error);
    EXPECT_EQ(result.out.find("never shown"), std::string::npos);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(LeftInTmp(), "");
  }
}

TEST_F(GitRunnerTest, GitThatDumpsCoreIsReportedSo) {
  testing_support::TempDir work;  // where the core file may land
  RunSpec spec = Spec();
  spec.directory = work.path();
  spec.environment["STAND_IN_GIT_KILL"] = "QUIT";
  spec.environment["STAND_IN_GIT_OUTPUT"] = "never shown\\n";
  // A core is only reported where the limit lets one be written.
  RunResult result = RunTool(UnderShell(spec, "ulimit -c unlimited 2>/dev/null"));
  std::string shown = LastLine(result.out);
  if (shown == "signal: quit\n") GTEST_SKIP() << "the system wrote no core here (core_pattern)";
  EXPECT_EQ(shown, "signal: quit (core dumped)\n");
  EXPECT_EQ(result.out.find("never shown"), std::string::npos);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(LeftInTmp(), "");
}

// The tool waiting for a stand-in git that sleeps, started in a process
// group of its own as a shell's foreground job would be.
class WhileGitRunsTest : public StandInGitTest {
 protected:
  void Start(const char* git_seconds = "3") {
    RunSpec spec = Spec();
    spec.directory = work_.path();  // where a core file may land
    spec.environment["STAND_IN_GIT_READY"] = log_ / "ready";
    spec.environment["STAND_IN_GIT_SLEEP"] = git_seconds;
    spec.environment["STAND_IN_GIT_OUTPUT"] = "committed\\n";
    process_.emplace(spec);
    ASSERT_TRUE(WaitForFile(log_ / "ready"));
  }
  testing_support::TempDir work_;
  std::optional<RunningProcess> process_;
};

TEST_F(WhileGitRunsTest, InterruptToTheWholeGroupEndsGitAndIsReported) {
  Start();
  ::kill(-process_->pid(), SIGINT);  // Ctrl-C reaches every process of the job
  RunResult result = process_->Finish();
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(LastLine(result.out), "signal: interrupt\n");
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(LeftInTmp(), "");
}

TEST_F(WhileGitRunsTest, InterruptOrQuitToTheToolAloneLetsGitDecide) {
  Start();
  ::kill(process_->pid(), SIGINT);
  ::kill(process_->pid(), SIGQUIT);
  RunResult result = process_->Finish();
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(LastLine(result.out), "committed\n");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(LeftInTmp(), "");
}

struct SignalCase {
  const char* name;
  int number;
};

// Every signal whose default ends a process (SIGINT and SIGQUIT are left to
// git, above). The real-time signals, handled too, are left out: under a
// user-mode emulator (a 32-bit build under qemu) their numbers are not the
// host's.
TEST_F(WhileGitRunsTest, TerminationRemovesTheFileAndEndsTheToolBySameSignal) {
  std::vector<SignalCase> cases = {
      {"HUP", SIGHUP},       {"TERM", SIGTERM},     {"ALRM", SIGALRM}, {"USR1", SIGUSR1},
      {"USR2", SIGUSR2},     {"VTALRM", SIGVTALRM}, {"PROF", SIGPROF}, {"XCPU", SIGXCPU},
      {"XFSZ", SIGXFSZ},
#ifdef SIGPOLL
      {"POLL", SIGPOLL},
#endif
#ifdef SIGSTKFLT
      {"STKFLT", SIGSTKFLT},
#endif
#if defined(SIGPWR) && defined(__linux__)
      {"PWR", SIGPWR},
#endif
      // Those that end a process with a core, sent from outside.
      {"ABRT", SIGABRT},     {"BUS", SIGBUS},       {"FPE", SIGFPE},   {"ILL", SIGILL},
      {"SEGV", SIGSEGV},     {"SYS", SIGSYS},       {"TRAP", SIGTRAP},
  };
  for (const SignalCase& c : cases) {
    SCOPED_TRACE(c.name);
    Start("30");  // git would outlive every deadline below on its own
    ::kill(process_->pid(), c.number);
    ASSERT_TRUE(process_->WaitUntilEnded());
    EXPECT_TRUE(WaitUntilGone(GitPid(), 10)) << "git was not sent the signal";
    RunResult result = process_->Finish();
    EXPECT_EQ(result.signal, c.number);
    EXPECT_EQ(LeftInTmp(), "");
    process_.reset();
    ForgetGitRun();
    ::unlink((log_ / "ready").c_str());
  }
}

}  // namespace
}  // namespace ccommit::e2e
