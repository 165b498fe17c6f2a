// The dialogue on a real terminal (a pseudo-terminal): prompts appear before
// their answers are read, and an end-of-input keystroke at a required
// question does not end the run.
#include <gtest/gtest.h>

#include <chrono>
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
  // standard input, output and error.
  void Start() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(::grantpt(master_), 0);
    ASSERT_EQ(::unlockpt(master_), 0);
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

}  // namespace
}  // namespace ccommit::e2e
