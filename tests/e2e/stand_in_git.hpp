#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "e2e/run_binary.hpp"
#include "support/temp_dir.hpp"

namespace ccommit::e2e {

// The answers of a dialogue that commits "docs(ui): fix typo".
inline constexpr char kPlainAnswers[] = "3\nui\nfix typo\n\n\n\n";
inline constexpr char kPlainMessage[] = "docs(ui): fix typo\n\n";

// A `git` on PATH that records what it was given (its arguments, the name,
// mode and content of the file after -F, and its standard input) and then
// prints and exits as the STAND_IN_GIT_* variables of the run say.
class StandInGitTest : public testing::Test {
 protected:
  StandInGitTest();

  // A run of ccommit with the stand-in first on PATH and TMPDIR private.
  RunSpec Spec(std::string input = kPlainAnswers) const;

  bool GitRan() const;
  // Forgets what the stand-in recorded, before the next run in one test.
  void ForgetGitRun() const;
  std::vector<std::string> GitArguments() const;
  std::string MessageFileName() const;
  std::string MessageFileMode() const;
  std::string Message() const;
  std::string GitInput() const;
  // The stand-in's process number.
  pid_t GitPid() const;
  // The SigIgn line of the stand-in's /proc/PID/status, as a mask; absent
  // where there is no /proc.
  std::optional<unsigned long long> GitIgnoredSignals() const;
  // The entries left in the private TMPDIR ("" when none).
  std::string LeftInTmp() const { return tmp_.List(); }

  testing_support::TempDir bin_;
  testing_support::TempDir tmp_;
  testing_support::TempDir log_;
  std::string path_;
};

}  // namespace ccommit::e2e
