#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/run_binary.hpp"
#include "support/temp_dir.hpp"

namespace ccommit::e2e {

// A repository with one staged file, a private HOME and a private TMPDIR;
// git reads no configuration but the repository's own.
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
                     "GIT_CONFIG_GLOBAL=/dev/null "
                     "GIT_AUTHOR_DATE='2026-01-01T00:00:00Z' "
                     "GIT_COMMITTER_DATE='2026-01-01T00:00:00Z'; git " + command,
                 directory.empty() ? repo_.path() : directory);
  }

  // A run of ccommit in the repository (or in `directory`).
  RunSpec CommitSpec(const std::string& answers, std::vector<std::string> arguments = {},
                     const std::string& directory = "") {
    RunSpec spec;
    spec.arguments = std::move(arguments);
    spec.input = answers;
    spec.directory = directory.empty() ? repo_.path() : directory;
    spec.environment = {{"HOME", home_.path()},
                        {"GIT_CONFIG_NOSYSTEM", "1"},
                        {"GIT_CONFIG_GLOBAL", "/dev/null"},
                        {"TMPDIR", tmp_.path()}};
    return spec;
  }

  RunResult Commit(const std::string& answers, std::vector<std::string> arguments = {},
                   const std::string& directory = "") {
    return RunTool(CommitSpec(answers, std::move(arguments), directory));
  }

  std::string LastMessage() { return Git("log -1 --format=%B").out; }
  std::string CommitCount() { return Git("rev-list --count HEAD").out; }

  testing_support::TempDir repo_;
  testing_support::TempDir home_;
  testing_support::TempDir tmp_;
};

}  // namespace ccommit::e2e
