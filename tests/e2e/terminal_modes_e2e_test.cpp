// The terminal's settings around the line editor (tmux): whatever way the
// tool ends, or stops and goes on, the terminal is left as it was found; and
// where the editor must not be used, answers are read as they always were.
#include <gtest/gtest.h>

#include <csignal>

#include "e2e/tmux_dialogue.hpp"
#include "support/expected_texts.hpp"

namespace ccommit::e2e {
namespace {

using namespace testing_support;  // the expected texts

class TerminalModesTest : public TmuxDialogueTest {
 protected:
  // Answers the questions from the subject on, leaving the optional parts
  // out.
  bool FinishFromSubject() {
    return Answer(kSubjectPrompt, "s") && Answer(kBodyPrompt, "") &&
           Answer(kBreakingPrompt, "") && Answer(kClosesPrompt, "");
  }
};

// --- Ends --------------------------------------------------------------------------

class EndingTest;

struct EndCase {
  const char* name;
  // Ends the tool, which is editing "界面" at the scope question.
  void (*end)(EndingTest&);
  int status;  // the tool's exit status as the shell reports it
};

void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }

class EndingTest : public TerminalModesTest, public testing::WithParamInterface<EndCase> {
 public:
  const TmuxTerminal& terminal() const { return terminal_; }
  void Commit() {
    terminal_.Press("Enter");
    EXPECT_TRUE(FinishFromSubject());
  }
  void Signal(int signal) {
    pid_t pid = terminal_.WaitForPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, signal), 0);
  }
};

TEST_P(EndingTest, LeavesTheTerminalAsItWas) {
  StartTool();
  ASSERT_TRUE(Answer(kTypePrompt, "3"));
  ASSERT_TRUE(WaitForPrompt(kScopePrompt));
  terminal_.Type("界面");
  ASSERT_TRUE(WaitForEditedLine(kScopePrompt, "界面"));
  GetParam().end(*this);
  EXPECT_EQ(terminal_.WaitForEnd(), GetParam().status);
  EXPECT_FALSE(terminal_.ModesBefore().empty());
  EXPECT_EQ(terminal_.ModesAfter(), terminal_.ModesBefore());
  EXPECT_EQ(GitRan(), GetParam().status == 0);
  if (GetParam().status == 0) {
    EXPECT_EQ(Message(), "docs(界面): s\n\n");
  }
  EXPECT_EQ(LeftInTmp(), "");
}

const EndCase kEndCases[] = {
    {"Commit", [](EndingTest& t) { t.Commit(); }, 0},
    {"ControlC", [](EndingTest& t) { t.terminal().Press("C-c"); }, 128 + SIGINT},
    // Ctrl-V is an ordinary key, never the literal-next character that
    // would take the Ctrl-C after it as text.
    {"ControlVThenControlC",
     [](EndingTest& t) {
       t.terminal().Press("C-v");
       t.terminal().Press("C-c");
     },
     128 + SIGINT},
    {"ControlBackslash", [](EndingTest& t) { t.terminal().Press("C-\\"); }, 128 + SIGQUIT},
    {"Sigterm", [](EndingTest& t) { t.Signal(SIGTERM); }, 128 + SIGTERM},
    {"Sighup", [](EndingTest& t) { t.Signal(SIGHUP); }, 128 + SIGHUP},
    // Any other signal that ends the tool puts the settings back as well.
    {"Sigusr1", [](EndingTest& t) { t.Signal(SIGUSR1); }, 128 + SIGUSR1},
    {"Sigalrm", [](EndingTest& t) { t.Signal(SIGALRM); }, 128 + SIGALRM},
    // And those that end it with a core.
    {"Sigabrt", [](EndingTest& t) { t.Signal(SIGABRT); }, 128 + SIGABRT},
    {"Sigbus", [](EndingTest& t) { t.Signal(SIGBUS); }, 128 + SIGBUS},
    {"Sigfpe", [](EndingTest& t) { t.Signal(SIGFPE); }, 128 + SIGFPE},
    {"Sigill", [](EndingTest& t) { t.Signal(SIGILL); }, 128 + SIGILL},
    {"Sigsegv", [](EndingTest& t) { t.Signal(SIGSEGV); }, 128 + SIGSEGV},
    {"Sigsys", [](EndingTest& t) { t.Signal(SIGSYS); }, 128 + SIGSYS},
    {"Sigtrap", [](EndingTest& t) { t.Signal(SIGTRAP); }, 128 + SIGTRAP},
};

INSTANTIATE_TEST_SUITE_P(Ends, EndingTest, testing::ValuesIn(kEndCases),
                         [](const testing::TestParamInfo<EndCase>& info) {
                           return std::string(info.param.name);
                         });

// --- Special characters outside canonical mode --------------------------------------

// Some systems act on special characters outside canonical mode too: discard
// (Ctrl-O: macOS and the BSDs drop output), delayed suspend (Ctrl-Y) and
// status (Ctrl-T). Set where the system has them, before the tool starts,
// each typed into an answer is a key like any other: kept, shown escaped, the
// screen showing what is committed; and the settings afterwards are those
// the tool found.
TEST_F(TerminalModesTest, SpecialCharactersOutsideCanonicalModeAreOrdinaryKeys) {
  const std::string modes_set = terminal_.scratch() / "modes-set";
  terminal_.Start({"/bin/sh", "-c",
                   "stty discard ^O && { stty dsusp ^Y; stty status ^T; } 2>/dev/null; "
                   "stty -g >\"$1\" && exec \"$0\"",
                   BinaryPath(), modes_set},
                  Environment());
  ASSERT_TRUE(Answer(kTypePrompt, "3"));
  ASSERT_TRUE(WaitForPrompt(kScopePrompt));
  terminal_.Type("a");
  terminal_.Press("C-o");
  terminal_.Type("b");
  terminal_.Press("C-y");
  terminal_.Press("C-t");
  terminal_.Type("c");
  ASSERT_TRUE(WaitForEditedLine(kScopePrompt, "a^Ob^Y^Tc"));
  terminal_.Press("Enter");
  ASSERT_TRUE(FinishFromSubject());
  EXPECT_EQ(terminal_.WaitForEnd(), 0);
  EXPECT_EQ(Message(), "docs(a\x0f" "b\x19\x14" "c): s\n\n");
  const std::string found = testing_support::ReadFile(modes_set);
  EXPECT_FALSE(found.empty());
  EXPECT_EQ(terminal_.ModesAfter(), found);
}

// --- Ctrl-Z and fg -----------------------------------------------------------------

// From an interactive shell with job control: Ctrl-Z while an answer is half
// typed gives the shell its terminal back as it was; fg brings back the
// prompt and the half-typed answer (at the width the window has by then),
// which is edited on and committed.
TEST_F(TerminalModesTest, StopAndContinueKeepsTheAnswer) {
  const std::string shell_prompt = "shell-under-test$ ";
  std::map<std::string, std::string> environment = Environment();
  environment["PS1"] = shell_prompt;
  terminal_.Start({"/bin/sh", "-i"}, environment);
  const testing_support::TempDir& files = terminal_.scratch();
  auto run = [&](const std::string& command) {
    ASSERT_TRUE(terminal_.WaitFor("the shell's prompt", [&](const TmuxTerminal::Rows& screen) {
      for (auto row = screen.rbegin(); row != screen.rend(); ++row)
        if (!row->empty()) return *row + " " == shell_prompt || *row == shell_prompt;
      return false;
    }));
    terminal_.Type(command);
    terminal_.Press("Enter");
  };

  run("stty -g >" + files / "modes-in-shell");
  run(BinaryPath());
  ASSERT_TRUE(Answer(kTypePrompt, "3"));
  ASSERT_TRUE(WaitForPrompt(kScopePrompt));
  terminal_.Type("界面");
  ASSERT_TRUE(WaitForEditedLine(kScopePrompt, "界面"));
  terminal_.Press("C-z");
  run("stty -g >" + files / "modes-stopped");
  ASSERT_TRUE(WaitForFile(files / "modes-stopped"));
  Resize(60, 24);  // while it is stopped: it learns of the new width on fg
  run("fg");
  ASSERT_TRUE(WaitForEditedLine(kScopePrompt, "界面"));
  ASSERT_TRUE(terminal_.WaitForCanonical(false));
  terminal_.Press("Left");
  terminal_.Type("X");
  ASSERT_TRUE(WaitForEditedLine(kScopePrompt, "界X面"));
  terminal_.Press("Enter");
  ASSERT_TRUE(FinishFromSubject());
  run("stty -g >" + files / "modes-after; exit");
  EXPECT_EQ(terminal_.WaitForEnd(), 0);
  std::string in_shell = testing_support::ReadFile(files / "modes-in-shell");
  EXPECT_FALSE(in_shell.empty());
  EXPECT_EQ(testing_support::ReadFile(files / "modes-stopped"), in_shell);
  EXPECT_EQ(testing_support::ReadFile(files / "modes-after"), in_shell);
  EXPECT_EQ(Message(), "docs(界X面): s\n\n");
}

// --- Where the editor is not used --------------------------------------------------

// The answers typed in every fallback: Left arrives in the scope as the
// escape sequence it is, as canonical mode has always read it.
constexpr char kScopeWithLeft[] = "ab\x1b[Dc";

struct FallbackCase {
  const char* name;
  std::map<std::string, std::optional<std::string>> environment;
  bool output_to_file;
};

void PrintTo(const FallbackCase& c, std::ostream* out) { *out << c.name; }

class FallbackTest : public TerminalModesTest, public testing::WithParamInterface<FallbackCase> {};

TEST_P(FallbackTest, ReadsAsCanonicalModeDoes) {
  const FallbackCase& c = GetParam();
  const std::string answers = std::string("3\n") + kScopeWithLeft + "\ns\n\n\n\n";
  RunResult piped = RunTool(Spec(answers));
  ASSERT_EQ(piped.exit_code, 0);
  ForgetGitRun();

  std::string output = terminal_.scratch() / "output";
  if (c.output_to_file) {
    std::map<std::string, std::string> environment = Environment();
    terminal_.Start({"/bin/sh", "-c", "exec \"$0\" >\"$1\"", BinaryPath(), output}, environment);
    ASSERT_TRUE(WaitForFile(output));
  } else {
    StartTool({}, c.environment);
  }
  auto typed = [&](const std::string& prompt_start) {
    if (!c.output_to_file) return terminal_.WaitForText(prompt_start);
    // Nothing shows on the screen but the echo; the prompt is in the file.
    return terminal_.WaitFor("the prompt in the output file", [&](const TmuxTerminal::Rows&) {
      return testing_support::ReadFile(output).find(prompt_start) != std::string::npos;
    });
  };
  ASSERT_TRUE(typed("选择或输入"));
  terminal_.Type("3\n");
  ASSERT_TRUE(typed("说明本次提交"));
  terminal_.Type("ab");
  terminal_.Press("Left");
  terminal_.Type("c\ns\n");
  terminal_.Press("Enter", 3);
  EXPECT_EQ(terminal_.WaitForEnd(), 0);
  EXPECT_EQ(Message(), std::string("docs(") + kScopeWithLeft + "): s\n\n");
  EXPECT_EQ(terminal_.ModesAfter(), terminal_.ModesBefore());
  if (c.output_to_file) {
    EXPECT_EQ(testing_support::ReadFile(output), piped.out);
  }
}

const FallbackCase kFallbackCases[] = {
    {"DumbTerminal", {{"TERM", "dumb"}}, false},
    {"NoTerm", {{"TERM", std::nullopt}}, false},
    {"OutputToAFile", {}, true},
};

INSTANTIATE_TEST_SUITE_P(Fallbacks, FallbackTest, testing::ValuesIn(kFallbackCases),
                         [](const testing::TestParamInfo<FallbackCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace ccommit::e2e
