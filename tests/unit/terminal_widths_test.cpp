#include "editor/terminal_widths.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/terminal_reply.hpp"
#include "editor/width_probe.hpp"

namespace ccommit {
namespace {

// The columns of each run of cells a grapheme is drawn in.
std::vector<std::size_t> RunWidths(const TerminalWidths& widths, std::string_view text) {
  const Grapheme g = NextGrapheme(text, 0);
  EXPECT_EQ(g.length, text.size()) << text;
  const GraphemeCells cells = CellsAs(widths, text, g);
  std::vector<std::size_t> runs;
  for (std::size_t i = 0; i < cells.count; ++i) runs.push_back(cells.runs[i].width);
  return runs;
}

using Runs = std::vector<std::size_t>;

// What terminals were seen to report for the samples, and how each then
// draws a few graphemes of each class besides the samples themselves.
struct Terminal {
  const char* name;
  MeasuredColumns measured;
  Runs ambiguous, selected, wide, modified, joined, flag, other_joined;
};

const Terminal kTerminals[] = {
    // Nothing reported: the defaults, as before anything was asked.
    {"silent", {}, {1}, {1}, {2}, {2, 2}, {2}, {1, 1}, {2, 2}},
    // Wide ambiguous characters, emoji sequences kept whole.
    // A flag of two columns may be either: drawn split, unless the terminal
    // says it keeps clusters together.
    {"cjk, clusters", {2, 2, 2, 2, 2, 2}, {2}, {2}, {2}, {2}, {2}, {1, 1}, {2}},
    // Emoji drawn code point by code point, the joiner taking nothing.
    {"split", {1, 1, 2, 4, 6, 4}, {1}, {1}, {2}, {2, 2}, {2, 2, 2}, {2, 2}, {2, 2, 2}},
    // ... or a column of its own.
    {"split, wide joiner", {1, 2, 2, 4, 8, 2}, {1}, {2}, {2}, {2, 2}, {2, 1, 2, 1, 2}, {1, 1},
     {2, 2, 1, 2}},
    // Old tables: emoji one column each.
    {"narrow emoji", {1, 1, 1, 2, 3, 2}, {1}, {1}, {1}, {1, 1}, {1, 1, 1}, {1, 1}, {1, 1, 1}},
};

TEST(TerminalWidths, GraphemesAreDrawnAsTheMeasuresTell) {
  for (const Terminal& t : kTerminals) {
    SCOPED_TRACE(t.name);
    const TerminalWidths widths = WidthsFromMeasures(t.measured);
    EXPECT_EQ(RunWidths(widths, "\u2026"), t.ambiguous);  // …
    EXPECT_EQ(RunWidths(widths, "\u263A\uFE0F"), t.selected);  // ☺️
    EXPECT_EQ(RunWidths(widths, "\U0001F680"), t.wide);        // 🚀
    EXPECT_EQ(RunWidths(widths, "\U0001F44B\U0001F3FF"), t.modified);  // 👋🏿
    EXPECT_EQ(RunWidths(widths, "\U0001F469\u200D\U0001F469\u200D\U0001F466"), t.joined);
    EXPECT_EQ(RunWidths(widths, "\U0001F1EF\U0001F1F5"), t.flag);  // 🇯🇵
    // 🧑🏽‍💻: a skin tone inside a joined sequence.
    EXPECT_EQ(RunWidths(widths, "\U0001F9D1\U0001F3FD\u200D\U0001F4BB"), t.other_joined);
    // What no terminal disagrees on stays as it is.
    EXPECT_EQ(RunWidths(widths, "a"), Runs{1});
    EXPECT_EQ(RunWidths(widths, "\u4E2D"), Runs{2});      // 中
    EXPECT_EQ(RunWidths(widths, "e\u0301"), Runs{1});     // é
    EXPECT_EQ(RunWidths(widths, "\uFF1A"), Runs{2});      // ：
  }
}

TEST(TerminalWidths, MeasuresNoWayOfDrawingExplainsKeepTheDefaults) {
  const TerminalWidths widths = WidthsFromMeasures({0, 3, 5, 7, 5, 3});
  EXPECT_EQ(widths, TerminalWidths{});
}

TEST(TerminalReply, RepliesAreToldFromKeys) {
  struct Case {
    const char* sequence;
    std::optional<TerminalReply::Kind> kind;
    std::size_t first, second;
  };
  using K = TerminalReply::Kind;
  const Case cases[] = {
      {"\x1b[12;34R", K::kCursorPosition, 12, 34},
      {"\x1b[1;2R", K::kCursorPosition, 1, 2},
      {"\x1b[?1;2c", K::kDeviceAttributes, 0, 0},
      {"\x1b[?62;22c", K::kDeviceAttributes, 0, 0},
      {"\x1b[?2027;3$y", K::kModeReport, 2027, 3},
      {"\x1b[A", std::nullopt, 0, 0},
      {"\x1b[3~", std::nullopt, 0, 0},
      {"\x1b[12R", std::nullopt, 0, 0},
      {"\x1b[1;5D", std::nullopt, 0, 0},
      {"\x1b[>0;276;0c", std::nullopt, 0, 0},
      {"\x1b[?2027$y", std::nullopt, 0, 0},
      {"\x1b[99999999;1R", std::nullopt, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.sequence)));
    const std::optional<TerminalReply> reply = ParseTerminalReply(c.sequence);
    ASSERT_EQ(reply.has_value(), c.kind.has_value());
    if (!reply) continue;
    EXPECT_EQ(reply->kind, *c.kind);
    const auto numbers = reply->kind == K::kCursorPosition ? std::make_pair(reply->row, reply->column)
                         : reply->kind == K::kModeReport  ? std::make_pair(reply->mode, reply->value)
                                                          : std::make_pair(std::size_t{0}, std::size_t{0});
    EXPECT_EQ(numbers, std::make_pair(c.first, c.second));
  }
}

TerminalReply CursorAt(std::size_t column) {
  return {TerminalReply::Kind::kCursorPosition, 5, column, 0, 0};
}
const TerminalReply kFence{TerminalReply::Kind::kDeviceAttributes, 0, 0, 0, 0};

TEST(WidthProbe, TakesItsRepliesUpToTheFenceAndNothingAfter) {
  WidthProbe probe;
  EXPECT_TRUE(probe.Take(CursorAt(1)));  // where the samples start
  for (std::size_t column : {3, 3, 3, 3, 3}) EXPECT_TRUE(probe.Take(CursorAt(column)));
  EXPECT_FALSE(probe.measured());
  EXPECT_TRUE(probe.Take(CursorAt(3)));
  EXPECT_TRUE(probe.measured());
  EXPECT_FALSE(probe.Take(CursorAt(7)));  // an eighth report is someone else's
  EXPECT_FALSE(probe.answered());
  EXPECT_TRUE(probe.Take({TerminalReply::Kind::kModeReport, 0, 0, 2027, 4}));
  EXPECT_TRUE(probe.Take(kFence));
  EXPECT_TRUE(probe.answered());
  EXPECT_FALSE(probe.Take(kFence));
  EXPECT_FALSE(probe.Take(CursorAt(3)));
  const TerminalWidths widths = probe.Widths();
  EXPECT_EQ(widths.ambiguous, 2u);
  EXPECT_EQ(widths.joined, (TerminalWidths::Sequence{true, 2}));
}

TEST(WidthProbe, ATerminalThatOnlyAnswersTheFenceKeepsTheDefaults) {
  WidthProbe probe;
  EXPECT_TRUE(probe.Take(kFence));
  EXPECT_TRUE(probe.answered());
  EXPECT_EQ(probe.Widths(), TerminalWidths{});
}

TEST(WidthProbe, ATerminalThatKeepsClustersDrawsFlagsWhole) {
  WidthProbe probe;
  for (std::size_t column : {1, 2, 3, 3, 3, 3, 3}) probe.Take(CursorAt(column));
  probe.Take({TerminalReply::Kind::kModeReport, 0, 0, 2027, 1});
  probe.Take(kFence);
  EXPECT_EQ(probe.Widths().flag, (TerminalWidths::Sequence{true, 2}));
}

TEST(WidthProbe, ReportsThatCannotBeItsOwnAreKeys) {
  WidthProbe probe;
  // Modified F3 keys read as reports, never of the first column.
  EXPECT_FALSE(probe.Take({TerminalReply::Kind::kCursorPosition, 1, 2, 0, 0}));
  EXPECT_FALSE(probe.Take({TerminalReply::Kind::kCursorPosition, 1, 8, 0, 0}));
  EXPECT_TRUE(probe.Take(CursorAt(1)));
  // The samples are all drawn on the first report's row.
  EXPECT_FALSE(probe.Take({TerminalReply::Kind::kCursorPosition, 1, 2, 0, 0}));
  for (std::size_t column : {2, 3, 3, 5, 7, 3}) EXPECT_TRUE(probe.Take(CursorAt(column)));
  EXPECT_EQ(probe.Widths().ambiguous, 1u);
  EXPECT_EQ(probe.Widths().joined, (TerminalWidths::Sequence{false, 0}));
}

TEST(WidthProbe, TheRequestDrawsEachSampleFromTheRowStartThenErasesTheRow) {
  const std::string request = WidthProbe::Request();
  EXPECT_EQ(request.substr(0, 5), "\r\x1b[6n");  // where the row starts, first
  std::size_t samples = 0;
  for (std::string_view sample : kWidthSamples) {
    const std::string drawn = "\r" + std::string(sample) + "\x1b[6n";
    EXPECT_NE(request.find(drawn), std::string::npos);
    ++samples;
  }
  EXPECT_EQ(samples, 6u);
  // The row is erased before anything else is asked, and the fence is last.
  EXPECT_LT(request.rfind("\r\x1b[K"), request.find("\x1b[?2027$p"));
  EXPECT_EQ(request.substr(request.size() - 3), "\x1b[c");
}

}  // namespace
}  // namespace ccommit
