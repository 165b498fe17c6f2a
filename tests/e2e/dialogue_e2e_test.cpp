// Whole runs through pipes with a stand-in git: what is shown, what git is
// given, how the run ends and what is left behind.
#include <gtest/gtest.h>

#include <regex>
#include <sys/stat.h>
#include <unistd.h>

#include "e2e/stand_in_git.hpp"
#include "support/expected_texts.hpp"

namespace ccommit::e2e {
namespace {

const std::string kDialogueShown = testing_support::AcceptedDialogueShown();

class DialogueTest : public StandInGitTest {};

TEST_F(DialogueTest, PipedDialogueCommitsThroughAPrivateFileThatIsThenRemoved) {
  // The extra line is there for git to find if it shared the tool's standard input; GitInput()
  // below must stay empty all the same.
  RunSpec spec = Spec(std::string(kPlainAnswers) + "never read\n");
  spec.environment["STAND_IN_GIT_OUTPUT"] = "[main 1a2b3c4] docs(ui): fix typo\\n";
  RunResult result = RunTool(spec);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, kDialogueShown + "[main 1a2b3c4] docs(ui): fix typo\n");
  EXPECT_EQ(Message(), kPlainMessage);
  EXPECT_EQ(MessageFileMode(), "600");
  // The number has at most ten digits and no leading zero: git_commit_0 and git_commit_42 match,
  // git_commit_007 does not.
  EXPECT_TRUE(std::regex_match(MessageFileName(),
                               std::regex(tmp_.path() + "/git_commit_(0|[1-9][0-9]{0,9})")))
      << MessageFileName();
  EXPECT_EQ(GitInput(), "");  // git reads nothing typed on standard input
  EXPECT_EQ(LeftInTmp(), "");
}

TEST_F(DialogueTest, EveryAnswerReachesTheMessageByteForByte) {
  // Seven lines for six answers: the wide space, blank and carriage return around "feat" are
  // trimmed, and the blank second line is passed over, so 界面 becomes the scope. Inner blanks, the
  // tab and the % signs must stay as typed, which fails if an answer is ever used as a format
  // string.
  std::string answers =
      "\xE3\x80\x80" "feat \r\n"
      "  \n界面\n"
      "100% %s 修正，全角！\n"
      "first  line\t of body\n"
      "旧的 %d 选项不再读取\n"
      "#12, #15";  // the last answer has no line end
  RunResult result = RunTool(Spec(answers));
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(Message(),
            "feat(界面): 100% %s 修正，全角！\n\nfirst  line\t of body\n\n"
            "BREAKING CHANGE: 旧的 %d 选项不再读取\n\nCloses fix #12, #15");
}

TEST_F(DialogueTest, AnswerLongerThanTheReadBufferArrivesWhole) {
  std::string subject(100000, 's');
  subject[5000] = ' ';
  // The three empty lines after the subject leave out the body, the breaking change and the
  // issues, so the message ends with the subject and two line ends.
  RunResult result = RunTool(Spec("fix\ncore\n" + subject + "\n\n\n\n"));
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(Message(), "fix(core): " + subject + "\n\n");
}

struct GitOutputCase {
  const char* label;
  const char* out;
  const char* err;
  const char* exit_code;
  std::string shown;
  // The tool's own status, not a copy of git's: 128 from git becomes 1.
  int status;
};

// Both streams are shown as one text, trimmed at its outer ends and closed by one line end. In the
// second row the blank after "line two" and the tab from standard error go, while the empty line
// and the indent inside stay. Silence therefore shows a lone line end.
TEST_F(DialogueTest, ShowsGitsTrimmedOutputAndExitsByItsOutcome) {
  const GitOutputCase cases[] = {
      {"silent_success", "", "", "0", "\n", 0},
      {"trimmed_ends_inner_kept", " \\n\\nline one\\n\\n  line two \\n", "\\t\\n", "0",
       "line one\n\n  line two\n", 0},
      {"both_streams_in_order", "on stdout\\n", "on stderr\\n", "0", "on stdout\non stderr\n", 0},
      {"refused", "", "nothing added to commit\\n", "1", "nothing added to commit\n", 1},
      {"fatal", "", "fatal: not a git repository\\n", "128", "fatal: not a git repository\n", 1},
  };
  for (const GitOutputCase& c : cases) {
    RunSpec spec = Spec();
    spec.environment["STAND_IN_GIT_OUTPUT"] = c.out;
    spec.environment["STAND_IN_GIT_ERROR"] = c.err;
    spec.environment["STAND_IN_GIT_EXIT"] = c.exit_code;
    RunResult result = RunTool(spec);
    SCOPED_TRACE(c.label);
    EXPECT_EQ(result.out, kDialogueShown + c.shown);
    EXPECT_EQ(result.exit_code, c.status);
    EXPECT_EQ(LeftInTmp(), "");
  }
}

TEST_F(DialogueTest, InputEndingBeforeARequiredAnswerCommitsNothing) {
  // The inputs stop at successive questions; a subject of blanks only does not count as an answer,
  // nor does "nope" as a type.
  for (std::string input : {"", "3\n", "3\nui\n", "3\nui\n   \n", "nope"}) {
    RunResult result = RunTool(Spec(input));
    SCOPED_TRACE(input);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_TRUE(result.out.ends_with(
        "\ninput ended before a required answer was given; nothing was committed\n"))
        << result.out;
    EXPECT_FALSE(GitRan());
    EXPECT_EQ(LeftInTmp(), "");
  }
}

TEST_F(DialogueTest, ClosedOutputDoesNotStopTheCommit) {
  RunSpec spec = Spec();
  spec.close_output_early = true;
  spec.environment["STAND_IN_GIT_OUTPUT"] = "done\\n";
  RunResult result = RunTool(spec);
  // A write to a pipe nobody reads raises SIGPIPE, which by default would end the tool; no signal
  // and a complete message show that it carried on.
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(Message(), kPlainMessage);
}

}  // namespace
}  // namespace ccommit::e2e
