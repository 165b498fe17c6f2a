/*
 * Checks that CapturedOutput keeps the bytes it reads from a descriptor in order, up to an
 * optional limit, and tells whether it kept them all. Hold puts known bytes in a temporary file
 * and rewinds it; the tests then read them back through ReadFrom, once or by way of ReadAll until
 * it returns 0.
 */
#include "base/captured_output.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "base/fd_io.hpp"

namespace ccommit {
namespace {

// A file holding `content`, read from its start.
class CapturedOutputTest : public testing::Test {
 protected:
  void Hold(const std::string& content) {
    file_ = std::tmpfile();
    ASSERT_NE(file_, nullptr);
    ASSERT_TRUE(WriteAll(fileno(file_), content).ok());
    ::lseek(fileno(file_), 0, SEEK_SET);
  }
  void TearDown() override {
    if (file_) std::fclose(file_);
  }
  // Reads the file to its end; returns the bytes read, kept or not.
  std::size_t ReadAll(CapturedOutput& output) {
    std::size_t total = 0;
    ssize_t got;
    while ((got = output.ReadFrom(fileno(file_))) > 0) total += static_cast<std::size_t>(got);
    // The loop also stops on a negative result, so this tells the end of the file from a failed
    // read.
    EXPECT_EQ(got, 0);
    return total;
  }

  std::FILE* file_ = nullptr;
};

std::string Pattern(std::size_t size) {
  std::string text(size, '\0');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + i % 26);
  return text;
}

TEST_F(CapturedOutputTest, KeepsEveryByteInOrder) {
  std::string content = Pattern(300000);
  Hold(content);
  CapturedOutput output;
  EXPECT_EQ(ReadAll(output), content.size());
  EXPECT_EQ(output.view(), content);
  EXPECT_TRUE(output.complete());
}

TEST_F(CapturedOutputTest, PastTheLimitReadsOnAndDropsTheRest) {
  for (std::size_t limit : {std::size_t{1}, std::size_t{65536}, std::size_t{100000}}) {
    SCOPED_TRACE(limit);
    std::string content = Pattern(300000);
    Hold(content);
    CapturedOutput output(limit);
    EXPECT_EQ(ReadAll(output), content.size());  // the writer is never held up
    EXPECT_EQ(output.view(), content.substr(0, limit));
    EXPECT_FALSE(output.complete());
    // Hold replaces file_ without closing it, so each round closes its own file. The null then
    // keeps TearDown from closing the last one twice.
    std::fclose(file_);
    file_ = nullptr;
  }
}

TEST_F(CapturedOutputTest, ReadsNoMoreThanAsked) {
  Hold("abcdef");
  CapturedOutput output;
  EXPECT_EQ(output.ReadFrom(fileno(file_), 4), 4);
  EXPECT_EQ(output.view(), "abcd");
}

}  // namespace
}  // namespace ccommit
