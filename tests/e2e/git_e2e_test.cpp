// Real commits with the real git, in throw-away repositories.
#include <gtest/gtest.h>

#include "e2e/real_git.hpp"

namespace ccommit::e2e {
namespace {

using testing_support::TempDir;

// Runs the tool against real git and reads the outcome back through git itself: the last message,
// the number of commits, the raw commit object. The tests count on the fixture's repository having
// a change staged and no commit yet, so a first Commit succeeds and a second one finds nothing
// new. Each test ends by checking that the temporary directory is empty, whether git committed or
// refused.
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
  // Nothing new is staged here, and amending does not need it; the count staying at 1 shows that
  // the first commit was replaced, not followed by another.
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
  // This directory must not lie inside a repository, since git searches the parent directories
  // too.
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
  // With an empty passphrase git can sign without asking for one.
  ASSERT_EQ(Shell("ssh-keygen -q -t ed25519 -N '' -C tester -f key", home_.path()).exit_code, 0);
  std::string key = home_ / "key";
  // The setting names the public half; the private key is found beside it, under the same name
  // without ".pub".
  ASSERT_EQ(Git("config gpg.format ssh && git config user.signingkey '" + key + ".pub'").exit_code,
            0);
  RunResult result = Commit("feat\nsign\nsigned change\n\n\n\n", {"-S"});
  EXPECT_EQ(result.exit_code, 0) << result.out;
  // The raw commit object is read because the signature is kept in its header, not in the message.
  EXPECT_NE(Git("cat-file commit HEAD").out.find("-----BEGIN SSH SIGNATURE-----"),
            std::string::npos);
  // A line of this file is an identity followed by a public key; git needs such a file to accept
  // an SSH signature in verify-commit.
  home_.WriteFile("allowed", "tester@example.org " + testing_support::ReadFile(key + ".pub"));
  EXPECT_EQ(Git("-c gpg.ssh.allowedSignersFile='" + (home_ / "allowed") + "' verify-commit HEAD")
                .exit_code,
            0);
  EXPECT_EQ(tmp_.List(), "");
}

}  // namespace
}  // namespace ccommit::e2e
