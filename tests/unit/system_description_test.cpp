#include "base/system_description.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

namespace ccommit {
namespace {

TEST(SystemDescriptionTest, DescriptionsAreInLowerCase) {
  EXPECT_EQ(DescribeErrno(ENOENT), "no such file or directory");
  EXPECT_EQ(DescribeErrno(ENOEXEC), "exec format error");
  EXPECT_EQ(DescribeErrno(EACCES), "permission denied");
  EXPECT_EQ(DescribeSignal(SIGKILL), "killed");
  EXPECT_EQ(DescribeSignal(SIGTERM), "terminated");
  EXPECT_EQ(DescribeSignal(SIGINT), "interrupt");
}

TEST(SystemDescriptionTest, SignalWithoutADescriptionIsNamedByNumber) {
  EXPECT_EQ(DescribeSignal(1000), "signal 1000");
}

}  // namespace
}  // namespace ccommit
