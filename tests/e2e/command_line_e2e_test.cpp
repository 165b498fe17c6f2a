// The command line as a user meets it: streams, exit statuses and whether
// the questions are asked and git is run.
#include <gtest/gtest.h>

#include "e2e/stand_in_git.hpp"

namespace ccommit::e2e {
namespace {

std::string Usage(const std::string& program) {
  return "Usage of " + program +
         ":\n  -S\t对commit进行签名\n  -amend\n    \t覆盖上次提交信息\n  -author\n    \t关于本软件开发者\n";
}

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
  int status;
  std::string err_first_line;  // before the listing; empty: the listing alone
};

TEST_F(CommandLineTest, HelpAndRejectionsEndBeforeAnyQuestion) {
  const EndsEarlyCase cases[] = {
      {{"-h"}, 0, ""},
      {{"--help"}, 0, ""},
      {{"-help=0"}, 0, ""},
      {{"-amend", "-h"}, 0, ""},
      {{"-amend=yes"}, 2, "invalid boolean value \"yes\" for -amend: parse error\n"},
      {{"-S="}, 2, "invalid boolean value \"\" for -S: parse error\n"},
      {{"-amend=\xe6\x98\xaf\t\xff"}, 2,
       "invalid boolean value \"\xe6\x98\xaf\\t\\xff\" for -amend: parse error\n"},
      {{"-s"}, 2, "flag provided but not defined: -s\n"},
      {{"--foo=1"}, 2, "flag provided but not defined: -foo\n"},
      {{"-x", "-h"}, 2, "flag provided but not defined: -x\n"},
      {{"-author", "-x"}, 2, "flag provided but not defined: -x\n"},
      {{"---amend"}, 2, "bad flag syntax: ---amend\n"},
      {{"-=1"}, 2, "bad flag syntax: -=1\n"},
  };
  for (const EndsEarlyCase& c : cases) {
    RunSpec spec = Spec();
    spec.arguments = c.arguments;
    RunResult result = RunTool(spec);
    SCOPED_TRACE(c.arguments[0]);
    EXPECT_EQ(result.exit_code, c.status);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err_first_line + Usage(BinaryPath()));
    EXPECT_FALSE(GitRan());
  }
}

TEST_F(CommandLineTest, ListingNamesTheProgramExactlyAsInvoked) {
  for (std::string argv0 : {"ccommit", "./build/ccommit", "/usr/local/bin/git-ccommit"}) {
    RunSpec spec = Spec();
    spec.argv0 = argv0;
    spec.arguments = {"-h"};
    EXPECT_EQ(RunTool(spec).err, Usage(argv0));
  }
}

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

TEST_F(CommandLineTest, OptionsReachGitAsItsArguments) {
  const FlagsCase cases[] = {
      {{}, {"commit", "-F"}},
      {{"-amend"}, {"commit", "--amend", "-F"}},
      {{"--amend"}, {"commit", "--amend", "-F"}},
      {{"-S"}, {"commit", "-S", "-F"}},
      {{"-S", "-amend"}, {"commit", "--amend", "-S", "-F"}},
      {{"-amend=false"}, {"commit", "-F"}},
      {{"-amend=0", "-amend"}, {"commit", "--amend", "-F"}},
      {{"-amend", "-amend=F"}, {"commit", "-F"}},
      {{"-amend", "false"}, {"commit", "--amend", "-F"}},
      {{"msg", "-amend"}, {"commit", "-F"}},
      {{"--", "-author"}, {"commit", "-F"}},
      {{"-", "-S"}, {"commit", "-F"}},
      {{"-author=0"}, {"commit", "-F"}},
  };
  for (const FlagsCase& c : cases) {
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
    expected.push_back(MessageFileName());
    EXPECT_EQ(GitArguments(), expected);
  }
}

}  // namespace
}  // namespace ccommit::e2e
