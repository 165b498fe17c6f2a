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
  // unset it); otherwise it is left as the tests found it.
  void Start(const char* term = nullptr) {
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
  Start();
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

// Ended by a signal in the middle of an answer, the tool leaves the terminal
// with exactly the settings it found.
TEST_F(TerminalDialogueTest, SignalsWhileEditingPutTheTerminalBack) {
  struct Case {
    int signal_number;
    const char* key;  // typed to send it, or null to send it with kill
  };
  for (const Case& c : {Case{SIGINT, "\x03"}, Case{SIGQUIT, "\x1c"}, Case{SIGTERM, nullptr},
                        Case{SIGHUP, nullptr}}) {
    SCOPED_TRACE(c.signal_number);
    Start("xterm");
    ASSERT_TRUE(WaitFor("(必填): "));
    ASSERT_TRUE(WaitForEditingMode());
    Type("ab");
    ASSERT_TRUE(WaitFor("ab"));
    if (c.key != nullptr) {
      Type(c.key);
    } else {
      ::kill(pid_, c.signal_number);
    }
    EXPECT_EQ(EndingSignal(), c.signal_number);
    EXPECT_TRUE(SameSettings(Settings(), found_settings_));
    ::close(master_);
    master_ = -1;
    screen_.clear();
    seen_ = 0;
  }
}

// Without a usable TERM the terminal reads in canonical mode, as before.
TEST_F(TerminalDialogueTest, DumbOrMissingTermKeepsCanonicalReading) {
  for (const char* term : {"dumb", ""}) {
    SCOPED_TRACE(term);
    Start(term);
    ASSERT_TRUE(WaitFor("选择或输入一个提交类型(必填): "));
    EXPECT_NE(Settings().c_lflag & ICANON, 0u);
    Type("fix\nui\nlabel\n\n\n\n");
    EXPECT_EQ(Wait(), 0);
    EXPECT_EQ(Message(), "fix(ui): label\n\n");
    ::close(master_);
    master_ = -1;
    screen_.clear();
    seen_ = 0;
    ForgetGitRun();
  }
}

}  // namespace
}  // namespace ccommit::e2e
