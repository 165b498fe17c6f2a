#include "editor/terminal_cursor.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editor/line_layout.hpp"
#include "editor/screen_frame.hpp"
#include "support/virtual_terminal.hpp"

namespace ccommit {
namespace {

using testing_support::VirtualTerminal;

// A cursor model and the test terminal that it writes to, an earlier line
// above the region: after each step, the model's cursor and rows must be
// the terminal's.
class TerminalCursorTest : public testing::Test {
 protected:
  static constexpr std::size_t kWidth = 6;
  static constexpr std::size_t kHeight = 4;

  TerminalCursorTest() : terminal_(kWidth, kHeight), cursor_(kWidth) { terminal_.Feed("L0\r\n"); }

  static FrameRow Row(std::string_view text) {
    LineLayout layout("", kWidth);
    return ComposeFrame(layout, text, 0, 1).rows[0];
  }

  void Run(const std::function<void(std::string&)>& step) {
    std::string out;
    step(out);
    terminal_.Feed(out);
    ASSERT_EQ(terminal_.unknown(), "");
    const TerminalCursor::Position& at = cursor_.position();
    const std::size_t top = terminal_.History().empty() ? 1 : 0;  // the region's first row
    ASSERT_EQ(terminal_.cursor_row(), top + at.row) << testing::PrintToString(out);
    ASSERT_EQ(terminal_.cursor_column(), at.column) << testing::PrintToString(out);
    ASSERT_EQ(terminal_.pending_wrap(), at.pending_wrap) << testing::PrintToString(out);
    const std::vector<std::string> rows = terminal_.Rows();
    for (std::size_t r = 0; r < cursor_.region_rows(); ++r) {
      std::string shown;
      for (const FrameCell& cell : cursor_.shown()[r])
        if (!cell.continuation) shown += cell.text.empty() ? " " : cell.text;
      while (!shown.empty() && shown.back() == ' ') shown.pop_back();
      ASSERT_EQ(rows[top + r], shown) << "row " << r;
    }
  }

  VirtualTerminal terminal_;
  TerminalCursor cursor_;
};

// A full row leaves the cursor pending at its end; moving on from there,
// and down below the region, where line feeds make new rows and scroll the
// earlier line off.
TEST_F(TerminalCursorTest, MovesAndPendingWrap) {
  Run([&](std::string& out) { cursor_.UpdateRow(out, 0, Row("abcdef")); });
  EXPECT_TRUE(cursor_.position().pending_wrap);
  Run([&](std::string& out) { cursor_.MoveTo(out, 0, 2); });
  Run([&](std::string& out) { cursor_.UpdateRow(out, 2, Row("xy")); });
  EXPECT_EQ(cursor_.region_rows(), 3u);
  Run([&](std::string& out) { cursor_.UpdateRow(out, 3, Row("z")); });
  EXPECT_EQ(terminal_.History(), std::vector<std::string>{"L0"});
  Run([&](std::string& out) { cursor_.MoveTo(out, 1, 5); });
  Run([&](std::string& out) { cursor_.MoveTo(out, 0, 0); });
}

// New rows reached by the terminal's own wrapping: after a full row, and
// after a wide character that did not fit.
TEST_F(TerminalCursorTest, WrapsOntoNewRows) {
  Run([&](std::string& out) { cursor_.UpdateRow(out, 0, Row("abcdef")); });
  Run([&](std::string& out) { cursor_.MoveTo(out, 0, 1); });
  Run([&](std::string& out) { EXPECT_TRUE(cursor_.WrapOnto(out, 1)); });
  EXPECT_EQ(cursor_.region_rows(), 2u);
  Run([&](std::string& out) { cursor_.UpdateRow(out, 1, Row("abcd界")); });
  Run([&](std::string& out) { cursor_.MoveTo(out, 0, 0); });
  Run([&](std::string& out) {
    cursor_.UpdateRow(out, 2, Row("界x"));
    EXPECT_EQ(out.find("\n"), std::string::npos) << "wraps rather than feeds a line";
  });
}

// Lines inserted and deleted at the region's top, when it holds the whole
// screen: the rows shift, nothing goes into the history.
TEST_F(TerminalCursorTest, LinesInsertedAndDeletedAtTheTop) {
  Run([&](std::string& out) {
    for (std::size_t r = 0; r < kHeight; ++r) cursor_.UpdateRow(out, r, Row(std::string(r + 1, 'a')));
  });
  const std::vector<std::string> history = terminal_.History();
  Run([&](std::string& out) { cursor_.DeleteLinesAtTop(out, 2); });
  Run([&](std::string& out) { cursor_.UpdateRow(out, 3, Row("new")); });
  Run([&](std::string& out) { cursor_.InsertLinesAtTop(out, 1); });
  Run([&](std::string& out) { cursor_.UpdateRow(out, 0, Row("top")); });
  EXPECT_EQ(terminal_.History(), history);
  EXPECT_EQ(terminal_.Rows(), (std::vector<std::string>{"top", "aaa", "aaaa", ""}));
}

}  // namespace
}  // namespace ccommit
