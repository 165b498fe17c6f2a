/*
 * Runs MessageFile on real temporary directories, with the random source scripted so that every
 * file name is known beforehand. Create draws a number, tries git_commit_ followed by it, and
 * draws again while that name is taken; another failure ends it at once. The tests judge by path,
 * contents, mode bits, error text and the count of draws. The last test turns to
 * TemporaryDirectory and changes the process environment for it.
 */
#include "commit/message_file.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "support/temp_dir.hpp"

namespace ccommit {
namespace {

using testing_support::ReadFile;
using testing_support::TempDir;

// Random numbers from a list, then the last one forever; counts the draws.
struct ScriptedRandom {
  std::vector<std::uint32_t> numbers;
  int draws = 0;
  MessageFile::RandomSource Source() {
    // The lambda holds `this`, so the struct must outlive each use of the source; in return
    // `draws` can be read after Create.
    return [this] {
      // Clamped to the last index: with {42}, draw 0 and draw 9999 both give 42. The list must not
      // be empty, or size() - 1 wraps round.
      std::size_t i = std::min(static_cast<std::size_t>(draws), numbers.size() - 1);
      ++draws;
      return numbers[i];
    };
  }
};

bool Exists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

TEST(MessageFileTest, CreatesAPrivateFileWithTheMessageAndRemovesIt) {
  TempDir dir;
  // The largest 32-bit value, which a signed conversion would print as -1 in the name.
  ScriptedRandom random{{4294967295u}};
  std::string path;
  {
    // The inner scope ends the file's life before the checks below it; `path` is copied out
    // because `file` is gone by then.
    Expected<MessageFile> file = MessageFile::Create(dir.path(), random.Source());
    ASSERT_TRUE(file.ok()) << file.error().text;
    path = file->path();
    EXPECT_EQ(path, dir / "git_commit_4294967295");
    std::string message = "feat(界面): 100% 完成\n\nCloses fix #7";
    EXPECT_FALSE(file->Write(message).has_value());
    EXPECT_EQ(ReadFile(path), message);
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
  }
  EXPECT_FALSE(Exists(path));
  EXPECT_EQ(dir.List(), "");
}

TEST(MessageFileTest, DrawsAgainWhileNamesAreTakenAndNeverTouchesThem) {
  TempDir dir;
  dir.WriteFile("git_commit_0", "keep");
  dir.WriteFile("git_commit_5", "keep too");
  // 0 and 5 are taken, the second 0 is tried and counted like a new number, and 7 is free: four
  // draws.
  ScriptedRandom random{{0, 5, 0, 7}};
  Expected<MessageFile> file = MessageFile::Create(dir.path() + "/", random.Source());
  ASSERT_TRUE(file.ok()) << file.error().text;
  EXPECT_EQ(file->path(), dir / "git_commit_7");  // a trailing "/" is not doubled
  EXPECT_EQ(random.draws, 4);
  EXPECT_EQ(ReadFile(dir / "git_commit_0"), "keep");
  EXPECT_EQ(ReadFile(dir / "git_commit_5"), "keep too");
}

TEST(MessageFileTest, GivesUpAfterTenThousandTakenNames) {
  TempDir dir;
  dir.WriteFile("git_commit_42", "");
  ScriptedRandom random{{42}};
  Expected<MessageFile> file = MessageFile::Create(dir.path(), random.Source());
  ASSERT_FALSE(file.ok());
  EXPECT_EQ(file.error().text, "createtemp " + (dir / "git_commit_*") + ": file already exists");
  EXPECT_EQ(random.draws, 10000);
}

TEST(MessageFileTest, ReportsWhyTheFileCannotBeCreated) {
  TempDir dir;
  dir.WriteFile("plain", "");
  struct Case {
    std::string directory;
    std::string cause;
  };
  const Case cases[] = {
      {dir / "missing", "no such file or directory"},
      {dir / "plain", "not a directory"},
  };
  for (const Case& c : cases) {
    // A single draw is expected: only a taken name is worth another number, not a directory that
    // cannot hold the file.
    ScriptedRandom random{{12}};
    Expected<MessageFile> file = MessageFile::Create(c.directory, random.Source());
    ASSERT_FALSE(file.ok());
    EXPECT_EQ(file.error().text, "open " + c.directory + "/git_commit_12: " + c.cause);
    EXPECT_EQ(random.draws, 1);
  }
}

TEST(MessageFileTest, TemporaryDirectoryFallsBackToTmp) {
  struct Case {
    const char* tmpdir;  // null: unset
    const char* expected;
  };
  const char* saved = std::getenv("TMPDIR");
  // Copied, since setenv and unsetenv may invalidate the pointer that getenv returned.
  std::string restore = saved ? saved : "";
  for (const Case& c : {Case{nullptr, "/tmp"}, Case{"", "/tmp"}, Case{"/var/x/", "/var/x/"},
                        Case{"rel", "rel"}}) {
    if (c.tmpdir) ::setenv("TMPDIR", c.tmpdir, 1); else ::unsetenv("TMPDIR");
    EXPECT_EQ(TemporaryDirectory(), c.expected);
  }
  if (saved) ::setenv("TMPDIR", restore.c_str(), 1); else ::unsetenv("TMPDIR");
}

}  // namespace
}  // namespace ccommit
