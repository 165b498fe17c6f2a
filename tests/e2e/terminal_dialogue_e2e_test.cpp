// The dialogue on a real terminal (a pseudo-terminal): prompts appear before
// their answers are read, and an end-of-input keystroke at a required
// question does not end the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <iterator>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "e2e/stand_in_git.hpp"
#include "support/expected_texts.hpp"

namespace ccommit::e2e {
namespace {

using namespace testing_support;  // the expected texts

class TerminalDialogueTest : public StandInGitTest {
 protected:
  void TearDown() override {
    if (master_ >= 0) ::close(master_);
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  // Starts ccommit with a pseudo-terminal as its controlling terminal and
  // standard input, output and error. With `term`, TERM is set to it ("" to
  // unset it). With `ignore_hang_up`, it starts with SIGHUP ignored, as
  // under nohup.
  void Start(const char* term, bool ignore_hang_up = false) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(::grantpt(master_), 0);
    ASSERT_EQ(::unlockpt(master_), 0);
    ASSERT_EQ(::tcgetattr(master_, &found_settings_), 0);
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    ::ioctl(master_, TIOCSWINSZ, &size);
    std::string slave_name = ::ptsname(master_);
    RunSpec spec = Spec();
    pid_ = ::fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      ::close(master_);  // the terminal's other end is the test's alone
      ::setsid();
      int slave = ::open(slave_name.c_str(), O_RDWR);
      if (slave < 0) ::_exit(126);
#ifdef TIOCSCTTY
      ::ioctl(slave, TIOCSCTTY, 0);
#endif
      for (int fd = 0; fd <= 2; ++fd) ::dup2(slave, fd);
      for (const auto& [name, value] : spec.environment) ::setenv(name.c_str(), value->c_str(), 1);
      if (term != nullptr && *term == '\0') ::unsetenv("TERM");
      if (term != nullptr && *term != '\0') ::setenv("TERM", term, 1);
      if (ignore_hang_up) ::signal(SIGHUP, SIG_IGN);
      ::execl(BinaryPath(), BinaryPath(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }

  // Reads the terminal until `text` has appeared; false after 30 s.
  bool WaitFor(const std::string& text) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (screen_.find(text, seen_) == std::string::npos) {
      pollfd waiter{master_, POLLIN, 0};
      if (std::chrono::steady_clock::now() > deadline) return false;
      if (::poll(&waiter, 1, 100) <= 0) continue;
      char chunk[4096];
      ssize_t got = ::read(master_, chunk, sizeof chunk);
      if (got <= 0) return false;
      screen_.append(chunk, static_cast<std::size_t>(got));
    }
    seen_ = screen_.find(text, seen_) + text.size();
    return true;
  }

  void Type(const std::string& keys) {
    ASSERT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  int Wait() {
    int status = 0;
    while (WaitFor("\x01never")) {  // drain the terminal until the tool is gone
    }
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The tool's exit status once it has ended, when that is within
  // `seconds`; -1 otherwise (it is then killed by TearDown).
  int WaitForExit(int seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) return -1;
      pollfd none{-1, 0, 0};
      ::poll(&none, 0, 10);
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Closes the terminal's other end, as a closed window or a dropped
  // connection does.
  void HangUp() {
    ::close(master_);
    master_ = -1;
  }

  // How the tool ended: the signal that ended it, or 0 after an exit.
  int EndingSignal() {
    int status = 0;
    while (WaitFor("\x01never")) {
    }
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }

  // The terminal's settings now, as the tool sees them.
  termios Settings() const {
    termios settings{};
    EXPECT_EQ(::tcgetattr(master_, &settings), 0);
    return settings;
  }

  static bool SameSettings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc));
  }

  // Waits until the tool has switched the terminal out of canonical mode.
  bool WaitForEditingMode() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((Settings().c_lflag & ICANON) != 0) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      pollfd none{-1, 0, 0};
      ::poll(&none, 0, 10);
    }
    return true;
  }

  termios found_settings_{};
  int master_ = -1;
  pid_t pid_ = -1;
  std::string screen_;
  std::size_t seen_ = 0;
};

TEST_F(TerminalDialogueTest, EndOfInputKeystrokeAtARequiredQuestionAsksAgain) {
  Start("dumb");
  char eof = '\x04';
  ASSERT_TRUE(WaitFor(std::string(kTypePrompt)));
  Type(std::string(1, eof));  // Ctrl-D on an empty line
  // The list's last entry (the terminal shows its line ends as CR LF).
  std::string_view list = kCatalogueList.substr(0, kCatalogueList.size() - 1);
  ASSERT_TRUE(WaitFor(std::string(list.substr(list.rfind('\n') + 1))));
  ASSERT_TRUE(WaitFor(std::string(kTypePrompt)));
  Type("fix\n");
  ASSERT_TRUE(WaitFor(std::string(kScopePrompt)));
  Type(std::string(1, eof));
  ASSERT_TRUE(WaitFor(std::string(kScopePrompt)));
  Type("ui\n");
  ASSERT_TRUE(WaitFor(std::string(kSubjectPrompt)));
  Type("label\n");
  ASSERT_TRUE(WaitFor(std::string(kBodyPrompt)));
  Type(std::string(1, eof));  // an optional question takes it as no answer
  ASSERT_TRUE(WaitFor(std::string(kBreakingPrompt)));
  Type("\n");
  ASSERT_TRUE(WaitFor(std::string(kClosesPrompt)));
  Type("#3\n");
  EXPECT_EQ(Wait(), 0);
  EXPECT_EQ(Message(), "fix(ui): label\n\nCloses fix #3");
  EXPECT_EQ(LeftInTmp(), "");
}

// With TERM naming a terminal, the answers are edited by the tool itself:
// what is erased is whole characters, the arrows move in the answer, and a
// block pasted ahead answers the questions that follow.
TEST_F(TerminalDialogueTest, LineEditorEditsAnswersAndKeepsTypedAheadInput) {
  Start("xterm");
  ASSERT_TRUE(WaitFor("选择或输入一个提交类型(必填): "));
  Type("1\r");
  ASSERT_TRUE(WaitFor("说明本次提交的影响范围(必填): "));
  ASSERT_TRUE(WaitForEditingMode());
  Type("界面\x7fX\r");
  ASSERT_TRUE(WaitFor("对本次提交进行简短描述(必填): "));
  Type("abc\x1b[D\x1b[DZ\x1b[F!\r");
  ASSERT_TRUE(WaitFor("对本次提交进行完整描述(选填): "));
  Type("body\r\r#7\r");
  EXPECT_EQ(Wait(), 0);
  EXPECT_EQ(Message(), "feat(界X): aZbc!\n\nbody\n\nCloses fix #7");
  // The screen keeps each answer as typed after its prompt.
  EXPECT_NE(screen_.find("界X"), std::string::npos);
  EXPECT_TRUE(SameSettings(Settings(), found_settings_));
}

// Whole answers with editing keys, typed ahead in one write that spans
// several answers: every key reaches the editor, whatever the moment it
// arrives (between two answers included), and none is handled by the
// terminal's own line editing. Repeated to meet every timing.
TEST_F(TerminalDialogueTest, KeysTypedAheadAcrossAnswersAreAllEdited) {
  const std::string keys =
      "1\r"
      "界\x7fZ\r"                 // Backspace after a CJK character
      "xy\x15" "b\x1b[DZ\r"       // Ctrl-U, then Left
      "\x04"                      // Ctrl-D: the optional body gets no answer
      "\x17w1 w2\x17w3\r"         // Ctrl-W right after an Enter, then in the text
      "\x15#9\r";
  const std::string expected = "feat(Z): Zb\n\nBREAKING CHANGE: w1 w3\n\nCloses fix #9";
  for (int run = 0; run < 20; ++run) {
    SCOPED_TRACE(run);
    Start("xterm");
    ASSERT_TRUE(WaitFor(std::string(kTypePrompt)));
    Type(keys);
    EXPECT_EQ(Wait(), 0);
    EXPECT_EQ(Message(), expected);
    EXPECT_TRUE(SameSettings(Settings(), found_settings_));
    HangUp();
    screen_.clear();
    seen_ = 0;
    ForgetGitRun();
  }
}

// A paste whose lines end in CR LF answers the questions as the same bytes
// do from a pipe: CR LF is one line end.
TEST_F(TerminalDialogueTest, PastedCrLfLinesAnswerAsFromAPipe) {
  const std::string pasted = "fix\r\nsc\r\nsu\r\nbody\r\nbr\r\niss\r\n";
  ASSERT_EQ(RunTool(Spec(pasted)).exit_code, 0);
  const std::string from_pipe = Message();
  EXPECT_EQ(from_pipe, "fix(sc): su\n\nbody\n\nBREAKING CHANGE: br\n\nCloses fix iss");
  ForgetGitRun();
  Start("xterm");
  ASSERT_TRUE(WaitFor(std::string(kTypePrompt)));
  Type(pasted);
  EXPECT_EQ(Wait(), 0);
  EXPECT_EQ(Message(), from_pipe);
}

// The rest of an escape sequence that comes late, over a slow link, is
// still a key: ESC alone, then "[D" after more than the wait for a lone
// ESC. The pause is the link's delay, part of the input.
TEST_F(TerminalDialogueTest, LateRestOfAnEscapeSequenceIsStillAKey) {
  Start("xterm");
  ASSERT_TRUE(WaitFor(std::string(kTypePrompt)));
  Type("1\rscope\rab\x1b");
  ASSERT_TRUE(WaitFor("ab"));
  pollfd none{-1, 0, 0};
  ::poll(&none, 0, 300);
  Type("[DZ\r\r\r\r");
  EXPECT_EQ(Wait(), 0);
  EXPECT_EQ(Message(), "feat(scope): aZb\n\n");
}

struct HangUpCase {
  const char* name;
  std::string keys;  // typed after the type prompt, before the hang-up
  const char* last_prompt;
};

// The terminal goes away (with SIGHUP ignored, as under nohup): nothing
// that was not confirmed with Enter is committed, and the tool ends at
// once, with status 1, without running git.
TEST_F(TerminalDialogueTest, HangUpEndsTheDialogueWithoutACommit) {
  const HangUpCase cases[] = {
      {"AtAnOptionalQuestion", "fix\rsc\rsu\rbo", "(选填): "},
      {"AtARequiredQuestion", "fix\r", "(必填): "},
      {"InsideAnEscapeSequence", "fix\rsc\rsu\rbody\r\x1b[<0;3", "(选填): "},
  };
  for (const HangUpCase& c : cases) {
    SCOPED_TRACE(c.name);
    Start("xterm", true);
    ASSERT_TRUE(WaitFor(std::string(kTypePrompt)));
    ASSERT_TRUE(WaitForEditingMode());
    Type(c.keys);
    ASSERT_TRUE(WaitFor(c.last_prompt));
    HangUp();
    EXPECT_EQ(WaitForExit(5), 1);
    EXPECT_FALSE(GitRan());
    EXPECT_EQ(LeftInTmp(), "");
    screen_.clear();
    seen_ = 0;
  }
}

}  // namespace
}  // namespace ccommit::e2e
