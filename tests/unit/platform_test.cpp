// Facts of the platform that a 32-bit build puts to the test.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/find_program.hpp"
#include "support/temp_dir.hpp"

namespace ccommit {
namespace {

using testing_support::TempDir;

// File sizes and inode numbers need not fit in 32 bits, even where long
// and size_t do. Looked at through a 32-bit struct stat, such a file makes
// stat(2) fail with EOVERFLOW, and git would be "not found in $PATH". A
// sparse file of the size stands in for any such file.
class LargeFileTest : public testing::TestWithParam<std::uintmax_t> {};

TEST_P(LargeFileTest, FindsAnExecutableOfThatSize) {
  TempDir dir;
  dir.WriteFile("git", "", 0755);
  std::error_code error;
  std::filesystem::resize_file(dir / "git", GetParam(), error);
  if (error) GTEST_SKIP() << "this file system cannot hold the file: " << error.message();

  Expected<std::string> found = FindProgram("git", dir.path().c_str());
  ASSERT_TRUE(found) << found.error().text;
  EXPECT_EQ(*found, dir / "git");
}

INSTANTIATE_TEST_SUITE_P(Sizes, LargeFileTest,
                         testing::Values(std::uintmax_t{1} << 31,         // past a signed 32-bit offset
                                         (std::uintmax_t{1} << 32) + 1),  // past an unsigned one
                         [](const testing::TestParamInfo<std::uintmax_t>& info) {
                           return std::to_string(info.param) + "_bytes";
                         });

}  // namespace
}  // namespace ccommit
