/*
 * Checks how FindProgram picks git from a search path: the first usable match decides, and it is
 * refused if its entry is relative. The fixture builds a small tree and works from its root, so
 * that relative and empty entries lead there. Path expands the short patterns, and Find folds a
 * result or an error text into one string to compare.
 */
#include "base/find_program.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "support/temp_dir.hpp"

namespace ccommit {
namespace {

using testing_support::TempDir;

constexpr char kNotFound[] = "exec: \"git\": executable file not found in $PATH";
constexpr char kRelative[] =
    "exec: \"git\": cannot run executable found relative to current directory";

// Directories under one temporary root, which is also the working
// directory, so relative entries can be tried:
//   bin/git       executable       plain/git  not executable
//   other/git     executable       dir/git    a directory
//   empty/        nothing          git        executable (in the root itself)
class FindProgramTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* dir : {"bin", "other", "plain", "dir", "empty"})
      ASSERT_EQ(::mkdir((root_ / dir).c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((root_ / "dir/git").c_str(), 0755), 0);
    root_.WriteFile("bin/git", "#!/bin/sh\n", 0755);
    root_.WriteFile("other/git", "#!/bin/sh\n", 0755);
    root_.WriteFile("plain/git", "#!/bin/sh\n", 0644);
    root_.WriteFile("git", "#!/bin/sh\n", 0755);
    // Saved before the change of directory, which holds for the whole process: TearDown goes back
    // there before root_ is destroyed.
    ASSERT_NE(::getcwd(previous_cwd_, sizeof previous_cwd_), nullptr);
    ASSERT_EQ(::chdir(root_.path().c_str()), 0);
  }
  void TearDown() override { ASSERT_EQ(::chdir(previous_cwd_), 0); }

  // PATH with each "@" standing for the root's absolute path.
  std::string Path(std::string pattern) {
    for (std::size_t at; (at = pattern.find('@')) != std::string::npos;)
      pattern.replace(at, 1, root_.path());
    return pattern;
  }
  std::string Find(const char* search_path) {
    Expected<std::string> found = FindProgram("git", search_path);
    return found ? found.value() : found.error().text;
  }

  TempDir root_;
  char previous_cwd_[4096];
};

TEST_F(FindProgramTest, TakesTheFirstUsableMatchInAnAbsoluteEntry) {
  struct Case {
    const char* path;
    const char* found;
  };
  // In the last case dir/git is a directory and plain/git lacks the execute bit, so both are
  // passed over and bin/git is taken. A trailing slash is not doubled in the result.
  const Case cases[] = {
      {"@/bin", "@/bin/git"},
      {"@/bin/", "@/bin/git"},
      {"@/empty:@/other:@/bin", "@/other/git"},
      {"@/dir:@/plain:@/bin", "@/bin/git"},
  };
  for (const Case& c : cases) EXPECT_EQ(Find(Path(c.path).c_str()), Path(c.found)) << c.path;
}

// An empty entry, at the start, in the middle or at the end, means the working directory, where
// the root's own git matches. That match ends the search with an error, even where @/bin would
// follow.
TEST_F(FindProgramTest, RefusesAFirstMatchInARelativeEntry) {
  for (const char* path : {".:@/bin", ":@/bin", "@/empty::@/bin", "@/empty:", "bin:@/other",
                           "./bin", "@/empty:other"})
    EXPECT_EQ(Find(Path(path).c_str()), kRelative) << path;
}

TEST_F(FindProgramTest, RelativeEntryWithoutAMatchIsPassedOver) {
  EXPECT_EQ(Find(Path("empty:plain:@/bin").c_str()), Path("@/bin/git"));
}

// A null path finds nothing, although the working directory holds an executable git.
TEST_F(FindProgramTest, ReportsNotFound) {
  EXPECT_EQ(Find(nullptr), kNotFound);
  EXPECT_EQ(Find(""), kNotFound);
  EXPECT_EQ(Find(Path("@/empty:@/plain:@/dir:@/missing").c_str()), kNotFound);
}

}  // namespace
}  // namespace ccommit
