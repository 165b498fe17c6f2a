#include "questions/input_reader.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "base/fd_io.hpp"
#include "editor/key_input.hpp"

namespace ccommit {
namespace {

using LineEnd = InputReader::LineEnd;

// A pipe whose write end the test feeds, and an output pipe it can drain.
class InputReaderTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::pipe(input_), 0);
    ASSERT_EQ(::pipe(output_), 0);
    ::fcntl(output_[0], F_SETFL, O_NONBLOCK);
  }
  void TearDown() override {
    for (int fd : {input_[0], input_[1], output_[0], output_[1]})
      if (fd >= 0) ::close(fd);
  }
  void Feed(std::string_view bytes) { ASSERT_TRUE(WriteAll(input_[1], bytes).ok()); }
  void EndInput() {
    ::close(input_[1]);
    input_[1] = -1;
  }
  std::string Shown() {
    std::string shown;
    char chunk[4096];
    ssize_t got;
    while ((got = ::read(output_[0], chunk, sizeof chunk)) > 0) shown.append(chunk, got);
    return shown;
  }

  int input_[2] = {-1, -1};
  int output_[2] = {-1, -1};
};

TEST_F(InputReaderTest, KeepsInputReadAheadForTheNextLine) {
  Output out(output_[1]);
  InputReader reader(input_[0], out);
  Feed("3\nui\nfix");
  EXPECT_EQ(reader.ReadLine().text, "3\n");
  EXPECT_EQ(reader.ReadLine().text, "ui\n");
  Feed(" typo\n");
  EXPECT_EQ(reader.ReadLine().text, "fix typo\n");
}

TEST_F(InputReaderTest, ReadsLinesLongerThanItsBufferWhole) {
  Output out(output_[1]);
  InputReader reader(input_[0], out);
  std::string long_line(3 * InputReader::kBufferSize + 17, 'x');
  long_line[InputReader::kBufferSize] = '\r';  // any byte but LF is part of the line
  std::string input = long_line + "\nnext\n";
  ASSERT_LT(input.size(), 65536u);  // fits the pipe
  Feed(input);
  InputReader::Line line = reader.ReadLine();
  EXPECT_EQ(line.end, LineEnd::kNewLine);
  EXPECT_EQ(line.text, long_line + "\n");
  EXPECT_EQ(reader.ReadLine().text, "next\n");
}

TEST_F(InputReaderTest, EndOfInputGivesWhatCameBeforeItThenNothing) {
  Output out(output_[1]);
  InputReader reader(input_[0], out);
  Feed(std::string("last\0line", 9));
  EndInput();
  InputReader::Line line = reader.ReadLine();
  EXPECT_EQ(line.end, LineEnd::kEndOfInput);
  EXPECT_EQ(line.text, std::string("last\0line", 9));
  line = reader.ReadLine();
  EXPECT_EQ(line.end, LineEnd::kEndOfInput);
  EXPECT_EQ(line.text, "");
}

TEST_F(InputReaderTest, ReadFailureIsReportedAsTheLineEnd) {
  Output out(output_[1]);
  int directory = ::open("/", O_RDONLY);
  ASSERT_GE(directory, 0);
  InputReader reader(directory, out);  // read(2) on a directory fails
  InputReader::Line line = reader.ReadLine();
  EXPECT_EQ(line.end, LineEnd::kReadFailed);
  EXPECT_EQ(line.text, "");
  ::close(directory);
}

TEST_F(InputReaderTest, FlushesOutputOnlyBeforeAReadThatMayWait) {
  Output out(output_[1]);
  InputReader reader(input_[0], out);
  Feed("a\nb\n");
  out.Write("first prompt");
  reader.ReadLine();
  EXPECT_EQ(Shown(), "first prompt");
  out.Write("second prompt");
  reader.ReadLine();  // answered from the buffer: nothing is written yet
  EXPECT_EQ(Shown(), "");
  out.Write(" third prompt");
  EndInput();
  reader.ReadLine();
  EXPECT_EQ(Shown(), "second prompt third prompt");
}

// The line editor's own buffer: keys are taken from the front, and what
// an answer leaves is kept, in order, for the next one. It reads a run of
// text that is waiting at once, but never past a control byte (an Enter
// may end the last answer: what follows is for whoever reads next).
TEST_F(InputReaderTest, KeyInputKeepsWhatIsNotTakenInOrder) {
  KeyInput input(input_[0]);
  Feed("ab");
  ASSERT_EQ(input.ReadMore(), 2);
  Feed("\x1b[");
  ASSERT_EQ(input.ReadMore(), 1);  // appended after what is unread, up to the ESC
  ASSERT_EQ(input.ReadMore(), 1);
  EXPECT_EQ(input.Unread(), "ab\x1b[");
  input.Take(2);
  Feed("D\nnext\nlast");
  ASSERT_EQ(input.ReadMore(), 2);  // the unread part moved to the front first
  EXPECT_EQ(input.Unread(), "\x1b[D\n");
  input.Take(4);  // the editor took a key and Enter
  ASSERT_EQ(input.ReadMore(), 5);
  ASSERT_EQ(input.ReadMore(false), 1);  // one byte only
  EXPECT_EQ(input.Unread(), "next\nl");
  input.Take(5);
  EndInput();
  char rest[8];
  EXPECT_EQ(::read(input_[0], rest, sizeof rest), 3);  // never read by the editor
  EXPECT_EQ(input.ReadMore(), 0);
}

}  // namespace
}  // namespace ccommit
