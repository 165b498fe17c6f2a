// The command line as a user meets it: streams, exit statuses and whether
// the questions are asked and git is run.
#include <gtest/gtest.h>

#include "e2e/stand_in_git.hpp"
#include "support/expected_texts.hpp"

namespace ccommit::e2e {
namespace {

using testing_support::UsageListingOf;

constexpr char kAuthorScreen[] =
    "welcome to our website https://example.org\n"
    "----------------------------------------\n"
    "腾讯扣扣：10000\n"
    "电子邮箱：ccommit@example.org\n"
    "----------------------------------------\n"
    "Copyright (c) 2026 ccommit@example.org All rights reserved.\n";

class CommandLineTest : public StandInGitTest {};

struct EndsEarlyCase {
  std::vector<std::string> arguments;
  // 0 when help was asked for, 2 when an option was rejected.
  int status;
  std::string err_first_line;  // before the listing; empty: the listing alone
};

TEST_F(CommandLineTest, HelpAndRejectionsEndBeforeAnyQuestion) {
  // One row per outcome; the parser's rules are the unit test's.
  const EndsEarlyCase cases[] = {
      {{"-amend", "-h"}, 0, ""},
      {{"-amend=yes"}, 2, "invalid boolean value \"yes\" for -amend: parse error\n"},
  };
  for (const EndsEarlyCase& c : cases) {
    RunSpec spec = Spec();
    spec.arguments = c.arguments;
    RunResult result = RunTool(spec);
    SCOPED_TRACE(c.arguments[0]);
    EXPECT_EQ(result.exit_code, c.status);
    EXPECT_EQ(result.out, "");
    // The listing goes to standard error in both rows, even where -h ends with 0; only the
    // rejection puts an error line before it.
    EXPECT_EQ(result.err, c.err_first_line + UsageListingOf(BinaryPath()));
    EXPECT_FALSE(GitRan());
  }
}

// The listing must repeat argv0 whole: "./build/ccommit" is not cut down to "ccommit".
TEST_F(CommandLineTest, ListingNamesTheProgramExactlyAsInvoked) {
  for (std::string argv0 : {"ccommit", "./build/ccommit", "/usr/local/bin/git-ccommit"}) {
    RunSpec spec = Spec();
    spec.argv0 = argv0;
    spec.arguments = {"-h"};
    EXPECT_EQ(RunTool(spec).err, UsageListingOf(argv0));
  }
}

// -author wins over the flags beside it: with -amend and -S given too, the screen is still all
// that is shown.
TEST_F(CommandLineTest, AuthorShowsTheDeveloperScreenAndNothingElse) {
  for (std::vector<std::string> arguments :
       {std::vector<std::string>{"-author"}, {"-author", "-amend", "-S"}, {"--author=true"}}) {
    RunSpec spec = Spec();
    spec.arguments = arguments;
    RunResult result = RunTool(spec);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out, kAuthorScreen);
    EXPECT_EQ(result.err, "");
    EXPECT_FALSE(GitRan());
    EXPECT_EQ(LeftInTmp(), "");
  }
}

struct FlagsCase {
  std::vector<std::string> arguments;
  std::vector<std::string> git_arguments_before_file;
};

// Git sees a fixed order, not the user's: "-S -amend" still gives "commit --amend -S -F".
TEST_F(CommandLineTest, OptionsReachGitAsItsArguments) {
  // One row per argument list git can get; the parser's rules are the unit
  // test's.
  const FlagsCase cases[] = {
      {{}, {"commit", "-F"}},
      {{"-amend"}, {"commit", "--amend", "-F"}},
      {{"-S"}, {"commit", "-S", "-F"}},
      {{"-S", "-amend"}, {"commit", "--amend", "-S", "-F"}},
  };
  for (const FlagsCase& c : cases) {
    // Clears the previous row's record, so that GitRan and GitArguments answer for this row alone.
    ForgetGitRun();
    RunSpec spec = Spec();
    spec.arguments = c.arguments;
    RunResult result = RunTool(spec);
    std::string label = c.arguments.empty() ? "(none)" : c.arguments[0];
    SCOPED_TRACE(label);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "");
    ASSERT_TRUE(GitRan());
    std::vector<std::string> expected = c.git_arguments_before_file;
    // The message file's name is known only after the run, so the table stops at -F and the name
    // is added here.
    expected.push_back(MessageFileName());
    EXPECT_EQ(GitArguments(), expected);
  }
}

}  // namespace
}  // namespace ccommit::e2e
