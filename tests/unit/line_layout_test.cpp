#include "editor/line_layout.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "editor/edit_buffer.hpp"

namespace ccommit {
namespace {

// Every grapheme of the answer placed by walking from the prompt's end, the
// plain way, without checkpoints: what the layout must agree with.
struct Walked {
  std::vector<std::size_t> offsets;  // grapheme starts, then the answer's end
  std::vector<ScreenPoint> points;   // where drawing goes on at each offset
  std::vector<Placement> placements;
};
Walked WalkAll(std::string_view prompt, std::string_view answer, std::size_t width,
               const TerminalWidths& widths = {}) {
  ScreenPoint at;
  for (std::size_t i = 0; i < prompt.size();) {
    Grapheme g = NextGrapheme(prompt, i);
    at = PlaceGrapheme(at, prompt.substr(i, g.length), g, widths, width).end;
    i += g.length;
  }
  Walked walked;
  for (std::size_t i = 0; i < answer.size();) {
    Grapheme g = NextGrapheme(answer, i);
    Placement placed = PlaceGrapheme(at, answer.substr(i, g.length), g, widths, width);
    walked.offsets.push_back(i);
    walked.points.push_back(at);
    walked.placements.push_back(placed);
    at = placed.end;
    i += g.length;
  }
  walked.offsets.push_back(answer.size());
  walked.points.push_back(at);
  return walked;
}

struct LayoutCase {
  const char* name;
  std::string prompt;
  std::string answer;
  std::size_t width;
  std::vector<ScreenPoint> starts;  // where each grapheme of the answer is drawn
  ScreenPoint end;
  TerminalWidths widths = {};       // how the terminal draws
};

// A terminal that draws nothing at all for Unicode 15's pictographs, as
// tmux does where its C library does not know them.
TerminalWidths DrawingNothingFor15() {
  TerminalWidths widths;
  widths.added_pictograph.back() = 0;
  return widths;
}

class LineLayoutTest : public testing::TestWithParam<LayoutCase> {};

TEST_P(LineLayoutTest, PlacesEachCharacter) {
  const LayoutCase& c = GetParam();
  LineLayout layout(c.prompt, c.width, c.widths);
  Walked walked = WalkAll(c.prompt, c.answer, c.width, c.widths);
  ASSERT_EQ(walked.placements.size(), c.starts.size());
  for (std::size_t i = 0; i < c.starts.size(); ++i) {
    EXPECT_EQ(walked.placements[i].start, c.starts[i]) << "grapheme " << i;
    EXPECT_EQ(layout.CursorAt(c.answer, walked.offsets[i]), c.starts[i]) << "grapheme " << i;
  }
  EXPECT_EQ(layout.PointAt(c.answer, c.answer.size()), c.end);
  EXPECT_EQ(layout.CursorAt(c.answer, c.answer.size()), c.end);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LineLayoutTest,
    testing::Values(
        LayoutCase{"WrapsAtTheWidth", "P> ", "abcdefg", 5,
                   {{0, 3}, {0, 4}, {1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}}, {2, 0}},
        LayoutCase{"WideCharacterAtTheRowsEndGoesToTheNextRow", "P> ", "a界b", 5,
                   {{0, 3}, {1, 0}, {1, 2}}, {1, 3}},
        LayoutCase{"WideCharacterThatFitsExactly", "P>", "界界", 4, {{0, 2}, {1, 0}}, {1, 2}},
        LayoutCase{"ChinesePromptAndAnswer", "范围: ", "界面界", 8, {{0, 6}, {1, 0}, {1, 2}}, {1, 4}},
        LayoutCase{"EscapedFormsRunOverTheRowsEnd", "P>", "\xFF" "a\t", 4,
                   {{0, 2}, {1, 2}, {1, 3}}, {2, 1}},
        LayoutCase{"FormatCharactersAreEscapedForms", "P>", "a\u200Bb", 5, {{0, 2}, {0, 3}, {1, 4}}, {2, 0}},
        LayoutCase{"PromptFillingARowExactly", "1234", "a", 4, {{1, 0}}, {1, 1}},
        LayoutCase{"MarksTakeNoColumn", "P>", "e\u0301\u0302x", 4, {{0, 2}, {0, 3}}, {1, 0}},
        LayoutCase{"LoneMarkAtTheStart", "P>", "\u0301a", 4, {{0, 2}, {0, 2}}, {0, 3}},
        LayoutCase{"EmojiSequenceIsOneWideCell", "P>",
                   "\U0001F468\u200D\U0001F469\u200D\U0001F467a", 3, {{1, 0}, {1, 2}}, {2, 0}},
        LayoutCase{"OneColumnTerminal", "", "ab界", 1, {{0, 0}, {1, 0}, {2, 0}}, {3, 0}},
        // "\U0001fae8", ten columns, where the terminal draws 🫨 as nothing.
        LayoutCase{"PictographsDrawnAsNothingAreEscapedForms", "P>", "a\U0001FAE8b", 8,
                   {{0, 2}, {0, 3}, {1, 5}}, {1, 6}, DrawingNothingFor15()},
        LayoutCase{"WithTheirSelectorsAndSkinTones", "P>", "\U0001FA77\uFE0F\U0001FAF7\U0001F3FDx", 8,
                   {{0, 2}, {2, 2}, {4, 6}}, {4, 7}, DrawingNothingFor15()},
        LayoutCase{"OtherVersionsKeepTheirWidths", "P>", "\U0001FAE0\U0001F600a", 5,
                   {{0, 2}, {1, 0}, {1, 2}}, {1, 3}, DrawingNothingFor15()},
        LayoutCase{"TheDefaultWidthsEscapeNoPictograph", "P>", "a\U0001FAE8b", 5,
                   {{0, 2}, {0, 3}, {1, 0}}, {1, 1}}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

// The longest prompt fills a whole row of an 80-column terminal, and the
// answer starts on the next one.
TEST(LineLayoutPromptTest, BreakingChangePromptAt80Columns) {
  LineLayout layout("如果当前代码版本与上一版本不兼容, 对变动、变动的理由及迁移的方法进行描述(选填): ", 80);
  EXPECT_EQ(layout.prompt_end(), (ScreenPoint{1, 0}));
  LineLayout wider("如果当前代码版本与上一版本不兼容, 对变动、变动的理由及迁移的方法进行描述(选填): ", 100);
  EXPECT_EQ(wider.prompt_end(), (ScreenPoint{0, 80}));
}

// No character crosses the right edge. Escaped forms, which are plain text,
// and graphemes of several code points that take columns (a flag, an emoji
// with a skin tone) may go on over rows, as a terminal wraps them.
TEST(LineLayoutPromptTest, NothingButEscapesCrossesTheEdge) {
  const std::string answer =
      "ab界面\xFF\t\u0085e\u0301\U0001F44D\U0001F3FB\U0001F1E8\U0001F1F3中文xyz\x01界";
  for (std::size_t width = 1; width <= 12; ++width) {
    Walked walked = WalkAll("提示: ", answer, width);
    for (std::size_t i = 0; i < walked.placements.size(); ++i) {
      const Placement& p = walked.placements[i];
      const Grapheme g = NextGrapheme(answer, walked.offsets[i]);
      EXPECT_LT(p.start.column, width);
      EXPECT_LT(p.end.column, width);
      if (g.kind == Grapheme::Kind::kText && g.runs <= 1 && g.width <= width) {
        EXPECT_LE(p.start.column + g.width, width) << "width " << width << " grapheme " << i;
        if (p.start != walked.points[i]) {  // moved to the next row: only when it did not fit
          EXPECT_EQ(p.start, (ScreenPoint{walked.points[i].row + 1, 0}));
          EXPECT_GT(walked.points[i].column + g.width, width);
        }
      }
    }
  }
}

// The checkpoints give the same answers as a walk from the start, in any
// order of questions and after edits anywhere.
TEST(LineLayoutCheckpointTest, AgreesWithAWalkFromTheStartAfterEdits) {
  std::mt19937 random(7);
  const std::vector<std::string> pieces = {"a", "界", "e\u0301", "\xFF", "\t", "\U0001F1E8",
                                           "\U0001F1F3", " ", "面", "\U0001F44D\U0001F3FB"};
  std::string text;
  for (int i = 0; i < 6000; ++i) text += pieces[random() % pieces.size()];
  EditBuffer buffer(text, 0);
  LineLayout layout("说明本次提交的影响范围(必填): ", 37);
  for (int round = 0; round < 40; ++round) {
    Walked walked = WalkAll(layout.prompt(), buffer.text(), 37);
    for (int probe = 0; probe < 30; ++probe) {
      const std::size_t k = random() % walked.offsets.size();
      ASSERT_EQ(layout.PointAt(buffer.text(), walked.offsets[k]), walked.points[k]) << round;
      const std::size_t row = walked.points[k].row;
      const LineLayout::Located first = layout.FirstReaching(buffer.text(), row);
      // The first grapheme on or after `row`: nothing before it reaches it.
      std::size_t j = 0;
      while (j + 1 < walked.offsets.size() &&
             !(walked.placements[j].end > ScreenPoint{row, 0} ||
               walked.placements[j].start >= ScreenPoint{row, 0}))
        ++j;
      ASSERT_EQ(first.offset, walked.offsets[j]) << round;
      ASSERT_EQ(first.point, walked.points[j]) << round;
    }
    // An edit somewhere, as the editor makes it.
    const std::size_t target = walked.offsets[random() % walked.offsets.size()];
    buffer.MoveHome();
    while (buffer.cursor() < target) buffer.MoveRight();
    EditBuffer::Change change;
    switch (random() % 3) {
      case 0: change = buffer.Insert(pieces[random() % pieces.size()]); break;
      case 1: change = buffer.EraseBefore(); break;
      default: change = buffer.EraseAt(); break;
    }
    if (change.text_changed) layout.Invalidate(change.from);
  }
}

}  // namespace
}  // namespace ccommit
