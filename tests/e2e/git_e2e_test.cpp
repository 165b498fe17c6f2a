// Real commits with the real git, in throw-away repositories.
#include <gtest/gtest.h>

#include "e2e/run_binary.hpp"
#include "support/temp_dir.hpp"

namespace ccommit::e2e {
namespace {

using testing_support::TempDir;

// A repository with one staged file, a private HOME and a private TMPDIR.
class RealGitTest : public testing::Test {
 protected:
  void SetUp() override {
    if (Shell("command -v git").exit_code != 0) GTEST_SKIP() << "git is not installed";
    ASSERT_EQ(Git("init -q . && git config user.name Tester && "
                  "git config user.email tester@example.org && "
                  "echo one > file && git add file")
                  .exit_code,
              0);
  }

  // A shell command in the repository, with only the test's own git setup.
  RunResult Git(const std::string& command, const std::string& directory = "") {
    return Shell("export HOME='" + home_.path() + "' GIT_CONFIG_NOSYSTEM=1 " +
                     "GIT_AUTHOR_DATE='2026-01-01T00:00:00Z' "
                     "GIT_COMMITTER_DATE='2026-01-01T00:00:00Z'; git " + command,
                 directory.empty() ? repo_.path() : directory);
  }

  RunResult Commit(const std::string& answers, std::vector<std::string> arguments = {},
                   const std::string& directory = "") {
    RunSpec spec;
    spec.arguments = std::move(arguments);
    spec.input = answers;
    spec.directory = directory.empty() ? repo_.path() : directory;
    spec.environment = {{"HOME", home_.path()},
                        {"GIT_CONFIG_NOSYSTEM", "1"},
                        {"TMPDIR", tmp_.path()}};
    return RunTool(spec);
  }

  std::string LastMessage() { return Git("log -1 --format=%B").out; }
  std::string CommitCount() { return Git("rev-list --count HEAD").out; }

  TempDir repo_;
  TempDir home_;
  TempDir tmp_;
};

TEST_F(RealGitTest, MakesTheCommitWithTheComposedMessage) {
  RunResult result = Commit("1\nparser\naccept nested arrays\nArrays may hold arrays.\n\n#12\n");
  EXPECT_EQ(result.exit_code, 0) << result.out;
  EXPECT_NE(result.out.find("] feat(parser): accept nested arrays\n"), std::string::npos)
      << result.out;
  EXPECT_EQ(LastMessage(), "feat(parser): accept nested arrays\n\nArrays may hold arrays.\n\n"
                           "Closes fix #12\n\n");
  EXPECT_EQ(tmp_.List(), "");
}

TEST_F(RealGitTest, AmendReplacesTheLastCommitsMessage) {
  ASSERT_EQ(Commit("fix\nui\nfirst\n\n\n\n").exit_code, 0);
  RunResult result = Commit("docs\nui\nsecond\n\n\n\n", {"-amend"});
  EXPECT_EQ(result.exit_code, 0) << result.out;
  EXPECT_EQ(LastMessage(), "docs(ui): second\n\n");
  EXPECT_EQ(CommitCount(), "1\n");
  EXPECT_EQ(tmp_.List(), "");
}

TEST_F(RealGitTest, NothingStagedIsGitsRefusalShownWithStatusOne) {
  ASSERT_EQ(Commit("fix\nui\nfirst\n\n\n\n").exit_code, 0);
  RunResult result = Commit("fix\nui\nagain\n\n\n\n");
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.out.find("nothing to commit"), std::string::npos) << result.out;
  EXPECT_EQ(CommitCount(), "1\n");
  EXPECT_EQ(tmp_.List(), "");
}

TEST_F(RealGitTest, DirectoryOutsideAnyRepositoryIsGitsRefusal) {
  TempDir elsewhere;
  RunResult result = Commit("fix\nui\nfirst\n\n\n\n", {}, elsewhere.path());
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_TRUE(result.out.ends_with("fatal: not a git repository "
                                   "(or any of the parent directories): .git\n"))
      << result.out;
  EXPECT_EQ(tmp_.List(), "");
}

TEST_F(RealGitTest, SignsTheCommitWithAnSshKey) {
  if (Shell("command -v ssh-keygen").exit_code != 0) GTEST_SKIP() << "ssh-keygen is missing";
  ASSERT_EQ(Shell("ssh-keygen -q -t ed25519 -N '' -C tester -f key", home_.path()).exit_code, 0);
  std::string key = home_ / "key";
  ASSERT_EQ(Git("config gpg.format ssh && git config user.signingkey '" + key + ".pub'").exit_code,
            0);
  RunResult result = Commit("feat\nsign\nsigned change\n\n\n\n", {"-S"});
  EXPECT_EQ(result.exit_code, 0) << result.out;
  EXPECT_NE(Git("cat-file commit HEAD").out.find("-----BEGIN SSH SIGNATURE-----"),
            std::string::npos);
  home_.WriteFile("allowed", "tester@example.org " + testing_support::ReadFile(key + ".pub"));
  EXPECT_EQ(Git("-c gpg.ssh.allowedSignersFile='" + (home_ / "allowed") + "' verify-commit HEAD")
                .exit_code,
            0);
  EXPECT_EQ(tmp_.List(), "");
}

}  // namespace
}  // namespace ccommit::e2e
