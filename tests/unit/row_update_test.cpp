#include "editor/row_update.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/line_layout.hpp"
#include "editor/screen_frame.hpp"
#include "editor/terminal_cursor.hpp"
#include "editor/terminal_profiles.hpp"
#include "support/virtual_terminal.hpp"

namespace ccommit {
namespace {

using testing_support::VirtualTerminal;
using Kind = RowUpdate::Kind;

// The cells of the first row that `text` takes on rows of `width` columns.
FrameRow RowOf(std::string_view text, std::size_t width) {
  LineLayout layout("", width);
  return ComposeFrame(layout, text, 0, 1).rows[0];
}

// The rows of a terminal that `row` is written to, cell by cell.
std::vector<std::string> Shows(const FrameRow& row) {
  VirtualTerminal terminal(row.size(), 3);
  std::string written;
  for (const FrameCell& cell : row)
    if (!cell.continuation) written += cell.text.empty() ? " " : cell.text;
  terminal.Feed(written);
  std::vector<std::string> rows = terminal.Rows();
  for (std::string& row : rows)
    while (!row.empty() && row.back() == ' ') row.pop_back();
  return rows;
}

struct ShiftCase {
  const char* name;
  std::string old_text;
  std::string new_text;
  Kind kind;
  std::size_t at = 0;
  std::size_t count = 0;
};

void PrintTo(const ShiftCase& c, std::ostream* out) { *out << c.name; }

class RowUpdateTest : public testing::TestWithParam<ShiftCase> {};

// The update found for each change, and what a terminal showing the old
// row shows once the update is written: the new row, with the cursor where
// the cursor model says.
TEST_P(RowUpdateTest, TurnsTheOldRowIntoTheNew) {
  const ShiftCase& c = GetParam();
  constexpr std::size_t kWidth = 12;
  const FrameRow old = RowOf(c.old_text, kWidth);
  const FrameRow next = RowOf(c.new_text, kWidth);
  const RowUpdate update = PlanRowUpdate(old, next);
  EXPECT_EQ(update.kind, c.kind);
  if (c.kind == Kind::kInsert || c.kind == Kind::kDelete) {
    EXPECT_EQ(update.at, c.at);
    EXPECT_EQ(update.count, c.count);
  }

  VirtualTerminal terminal(kWidth, 3);
  TerminalCursor cursor(kWidth);
  std::string out;
  cursor.UpdateRow(out, 0, old);
  cursor.MoveTo(out, 0, 0);
  terminal.Feed(out);
  ASSERT_EQ(terminal.Rows()[0], Shows(old)[0]);
  out.clear();
  cursor.Write(out, 0, update, next);
  terminal.Feed(out);
  EXPECT_EQ(terminal.unknown(), "");

  EXPECT_EQ(terminal.Rows()[0], Shows(next)[0]) << testing::PrintToString(out);
  EXPECT_EQ(terminal.Rows()[1], "");
  const TerminalCursor::Position& at = cursor.position();
  EXPECT_EQ(terminal.cursor_row(), at.row);
  EXPECT_EQ(terminal.cursor_column(), at.column);
  EXPECT_EQ(terminal.pending_wrap(), at.pending_wrap);
  EXPECT_EQ(cursor.shown()[0], next);
}

const ShiftCase kShiftCases[] = {
    {"NothingChanged", "abcdefgh", "abcdefgh", Kind::kNone},
    {"Insertion", "abcdefghij", "abcXdefghij", Kind::kInsert, 3, 1},
    {"InsertionPushesOffTheEnd", "abcdefghijkl", "Xabcdefghijk", Kind::kInsert, 0, 1},
    {"Deletion", "abcXdefghij", "abcdefghij", Kind::kDelete, 3, 1},
    {"DeletionPullsInFromTheNextRow", "abcXdefghijk", "abcdefghijkl", Kind::kDelete, 3, 1},
    {"WideInserted", "abcdefghi", "ab界cdefghi", Kind::kInsert, 2, 2},
    {"WideDeleted", "ab界cdefghi", "abcdefghi", Kind::kDelete, 2, 2},
    // 界 no longer fits at the row's end once X comes in: it goes to the
    // next row, and the gap it leaves is erased.
    {"WideAtTheShiftBoundaryLeaves", "abcdefghi界", "Xabcdefghi", Kind::kInsert, 0, 1},
    // Deleting one cell brings a wide character in at the end.
    {"WideAtTheShiftBoundaryComesIn", "Xabcdefghi", "abcdefghi界", Kind::kDelete, 0, 1},
    {"WidesShiftedByOne", "a界面界面界", "Xa界面界面", Kind::kInsert, 0, 1},
    {"EscapedCellsShifted", "ab\tcdefgh", "abX\tcdefgh", Kind::kInsert, 2, 1},
    {"EscapedCellsDeleted", "ab\tcdefgh", "abcdefgh", Kind::kDelete, 2, 2},
    {"RowGotShorter", "abcdefghijkl", "abcdefg", Kind::kWrite},
    {"RowGotLonger", "abcdefg", "abcdefghijkl", Kind::kWrite},
    {"RowEmptied", "abcdefg", "", Kind::kWrite},
    {"AllDifferent", "abcdefghijkl", "zyxwvutsrqpo", Kind::kWrite},
};

// For a terminal that damages wide characters moved along a row, no
// update moves one; the row is written again from the change instead, and
// shows the same.
TEST_P(RowUpdateTest, MovesNoWideCharacterWhereTheTerminalDamagesThem) {
  const ShiftCase& c = GetParam();
  constexpr std::size_t kWidth = 12;
  const FrameRow old = RowOf(c.old_text, kWidth);
  const FrameRow next = RowOf(c.new_text, kWidth);
  const RowUpdate update = PlanRowUpdate(old, next, Shifting::kNarrowOnly);
  const bool wide = c.old_text.find("界") != std::string::npos;
  if (!wide) {
    EXPECT_EQ(update, PlanRowUpdate(old, next));
  } else if (update.kind != Kind::kNone) {
    EXPECT_NE(update.kind, Kind::kInsert);
    EXPECT_NE(update.kind, Kind::kDelete);
  }
  VirtualTerminal terminal(kWidth, 3, {}, {.shift_damages_wide = true});
  TerminalCursor cursor(kWidth);
  cursor.set_traits({Shifting::kNarrowOnly});
  std::string out;
  cursor.UpdateRow(out, 0, old);
  cursor.UpdateRow(out, 0, next);
  terminal.Feed(out);
  EXPECT_EQ(terminal.Rows()[0], Shows(next)[0]) << testing::PrintToString(out);
}

// Where a cursor moved right after a character's zero-width parts stands
// before them, and writing or erasing there takes them away (Emacs term),
// the row is written from that character on, and keeps them.
TEST(RowUpdateMarksTest, KeptBeforeAChangeWhereAMovedCursorLosesThem) {
  struct Change {
    std::string old_text;
    std::string new_text;
  };
  const Change changes[] = {
      {"a\u2764\ufe0f bc", "a\u2764\ufe0f" "bc"},  // the space after it erased
      {"ae\u0301 x", "ae\u0301x"},
      {"a\u2764\ufe0fx", "a\u2764\ufe0f"},       // erased to the row's end
      {"a\u2764\ufe0f", "a\u2764\ufe0fZ"},       // typed after it
  };
  const TerminalProfile& emacs = ProfileOf(Terminal::kEmacsTerm);
  constexpr std::size_t kWidth = 12;
  for (const Change& c : changes) {
    const FrameRow old = RowOf(c.old_text, kWidth);
    const FrameRow next = RowOf(c.new_text, kWidth);
    VirtualTerminal terminal(kWidth, 3, {}, emacs.behaviour);
    TerminalCursor cursor(kWidth);
    cursor.set_traits(emacs.traits);
    std::string out;
    cursor.UpdateRow(out, 0, old);
    cursor.MoveTo(out, 0, 0);
    cursor.UpdateRow(out, 0, next);
    terminal.Feed(out);
    EXPECT_EQ(terminal.Rows()[0], Shows(next)[0]) << testing::PrintToString(out);
  }
}

INSTANTIATE_TEST_SUITE_P(Shifts, RowUpdateTest, testing::ValuesIn(kShiftCases),
                         [](const testing::TestParamInfo<ShiftCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace ccommit
