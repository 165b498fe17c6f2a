#include "editor/terminal_widths.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "editor/control_sequences.hpp"
#include "editor/line_layout.hpp"
#include "editor/probe_parts.hpp"
#include "editor/terminal_reply.hpp"
#include "editor/width_probe.hpp"

namespace ccommit {
namespace {

// A reply of `kind` with the numbers that position and mode replies carry.
TerminalReply ReplyOf(TerminalReply::Kind kind, std::size_t row, std::size_t column,
                      std::size_t mode, std::size_t value) {
  TerminalReply reply;
  reply.kind = kind;
  reply.row = row;
  reply.column = column;
  reply.mode = mode;
  reply.value = value;
  return reply;
}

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

// Columns measured for the pictographs of each Unicode version from 9.0 on
// (🤣 🤩 🥰 🥱 🥲 🫠 🫨).
using VersionMeasures = std::array<std::optional<std::size_t>, kPictographVersionCount>;

// Terminals whose width tables are of different Unicode versions, and how
// each draws pictographs of every version: 😀 (6.1) 🤣 (9.0) 🥺 (11.0)
// 🦩 (12.0) 🥲 (13.0) 🫠 🫡 (14.0) 🩷 🪿 (15.0).
struct TableVersion {
  const char* name;
  std::optional<std::size_t> wide_pictograph;
  VersionMeasures added;
  Runs pictographs;
};

const TableVersion kTableVersions[] = {
    {"nothing measured: utf8proc's", std::nullopt, {}, {2, 2, 2, 2, 2, 2, 2, 2, 2}},
    {"Unicode 6, xterm.js's own", 1, {1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1, 1}},
    // xterm.js's "11" table has 12.0's pictographs too (🥱 🦩).
    {"Unicode 11 as in xterm.js", 2, {2, 2, 2, 2, 1, 1, 1}, {2, 2, 2, 2, 1, 1, 1, 1, 1}},
    {"Unicode 13", 2, {2, 2, 2, 2, 2, 1, 1}, {2, 2, 2, 2, 2, 1, 1, 1, 1}},
    {"Unicode 15", 2, {2, 2, 2, 2, 2, 2, 2}, {2, 2, 2, 2, 2, 2, 2, 2, 2}},
    // A table patched by hand: each version is drawn as its own sample.
    {"12.0 missing", 2, {2, 2, 2, 1, 2, 2, 2}, {2, 2, 2, 1, 2, 2, 2, 2, 2}},
    // Versions not measured are drawn as the one before.
    {"only the older samples", 1, {}, {1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {"up to 13.0 only", 2, {2, 2, 2, 2, 1}, {2, 2, 2, 2, 1, 1, 1, 1, 1}},
    // tmux draws nothing at all for what its C library does not know (0:
    // shown escaped), such as 15.0's pictographs with glibc 2.36.
    {"Unicode 14, 15.0 drawn as nothing", 2, {2, 2, 2, 2, 2, 2, 0}, {2, 2, 2, 2, 2, 2, 2, 0, 0}},
    {"Unicode 13, 14.0 drawn as nothing, 15.0 not measured", 2, {2, 2, 2, 2, 2, 0},
     {2, 2, 2, 2, 2, 0, 0, 0, 0}},
    {"9.0 drawn as nothing, 10.0 narrow", 2, {0, 1, 2, 2, 2, 2, 2}, {2, 0, 2, 2, 2, 2, 2, 2, 2}},
};

// The widths taken from a terminal with table `t`'s measures.
TerminalWidths WidthsOf(const TableVersion& t) {
  MeasuredColumns measured;
  measured.wide_pictograph = t.wide_pictograph;
  measured.added_pictograph = t.added;
  return WidthsFromMeasures(measured);
}

TEST(TerminalWidths, PictographsNewerThanTheTerminalsTableTakeOneColumn) {
  const std::string_view pictographs[] = {
      "\U0001F600", "\U0001F923", "\U0001F97A", "\U0001F9A9", "\U0001F972",
      "\U0001FAE0", "\U0001FAE1", "\U0001FA77", "\U0001FABF"};
  for (const TableVersion& t : kTableVersions) {
    SCOPED_TRACE(t.name);
    const TerminalWidths widths = WidthsOf(t);
    Runs drawn;
    for (std::string_view p : pictographs) {
      const Runs runs = RunWidths(widths, p);
      ASSERT_EQ(runs.size(), 1u) << p;
      // One the terminal draws as nothing is shown escaped, as wide as its
      // escaped form; any other as it is.
      const Grapheme shown = ShownGrapheme(widths, p, NextGrapheme(p, 0));
      if (shown.kind == Grapheme::Kind::kUndrawn) {
        EXPECT_EQ(shown.width, EscapedForm(p).size()) << p;
        drawn.push_back(0);
      } else {
        EXPECT_EQ(shown.kind, Grapheme::Kind::kText) << p;
        drawn.push_back(runs[0]);
      }
    }
    EXPECT_EQ(drawn, t.pictographs);
    // CJK characters are wide in every table.
    EXPECT_EQ(RunWidths(widths, "\u4E2D"), Runs{2});
    EXPECT_EQ(RunWidths(widths, "\U00020000"), Runs{2});
  }
}

// What a terminal draws in no cell (tmux: 15.0's pictographs with glibc
// 2.36) is shown escaped, the whole grapheme it starts; nothing else is,
// and at the default widths (nothing measured) nothing is.
TEST(TerminalWidths, WhatTheTerminalDrawsAsNothingIsShownEscaped) {
  MeasuredColumns tmux{1, 1, 2, 4, 2, 2, {2, 2, 2, 2, 2, 2, 0}};
  const TerminalWidths widths = WidthsFromMeasures(tmux);
  const struct {
    std::string_view text;
    Grapheme::Kind shown;
  } cases[] = {
      {"\U0001FAE8", Grapheme::Kind::kUndrawn},                // 🫨 15.0
      {"\U0001FA77\uFE0F", Grapheme::Kind::kUndrawn},          // 🩷 with a selector
      {"\U0001FAF7\U0001F3FD", Grapheme::Kind::kUndrawn},      // 🫷🏽
      {"\U0001FABF\u200D\U0001F525", Grapheme::Kind::kUndrawn},  // 🪿 joined
      {"\U0001FAE0", Grapheme::Kind::kText},                   // 🫠 14.0
      {"\U0001F600", Grapheme::Kind::kText},                   // 😀
      {"\U0001F44D\U0001F3FD", Grapheme::Kind::kText},         // 👍🏽
      {"\U0001F1E8\U0001F1F3", Grapheme::Kind::kText},         // 🇨🇳
      {"\u3030", Grapheme::Kind::kText},                       // 〰
      {"\u4E2D", Grapheme::Kind::kText},                       // 中
      {"e\u0301", Grapheme::Kind::kText},
      {"a", Grapheme::Kind::kText},
      {"\u200B", Grapheme::Kind::kFormat},
      {"\x01", Grapheme::Kind::kControl},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    const Grapheme typed = NextGrapheme(c.text, 0);
    ASSERT_EQ(typed.length, c.text.size());
    const Grapheme shown = ShownGrapheme(widths, c.text, typed);
    EXPECT_EQ(shown.kind, c.shown);
    EXPECT_EQ(shown.length, typed.length);
    const bool escaped = c.shown == Grapheme::Kind::kUndrawn;
    EXPECT_EQ(shown.width, escaped ? EscapedForm(c.text).size() : typed.width);
    EXPECT_EQ(ShownGrapheme(TerminalWidths{}, c.text, typed).kind, typed.kind);
  }
}

TEST(TerminalWidths, CjkSymbolsAmongThePictographsAreWideInEveryTable) {
  // 〰 〽 ㊗ ㊙ have been wide since Unicode 1.1 or 3.2: every table draws
  // them in two, older than emoji widths or not. 🈂 and 🈷 became wide in
  // 6.0, later than the oldest tables, and are drawn as 😀 is.
  const std::string_view cjk_symbols[] = {"\u3030", "\u303D", "\u3297", "\u3299"};
  const std::string_view squared[] = {"\U0001F202", "\U0001F237"};
  for (const TableVersion& t : kTableVersions) {
    SCOPED_TRACE(t.name);
    const TerminalWidths widths = WidthsOf(t);
    for (std::string_view s : cjk_symbols) EXPECT_EQ(RunWidths(widths, s), Runs{2}) << s;
    for (std::string_view s : squared) EXPECT_EQ(RunWidths(widths, s), Runs{t.pictographs[0]}) << s;
  }
}

TEST(TerminalWidths, NothingMeasuredIsUtf8procsWidths) {
  EXPECT_EQ(WidthsFromMeasures({}), TerminalWidths{});
}

// Sequences drawn split, part by part, at the widths measured: a joiner in
// any number of cells, skin tones and regional indicators at one or two.
struct SplitCase {
  const char* name;
  MeasuredColumns measured;
  Runs family, modified, flag, person_joined;
};

const SplitCase kSplitCases[] = {
    {"joiner 0", {1, 1, 2, 4, 6, 4}, {2, 2, 2}, {2, 2}, {2, 2}, {2, 2, 2}},
    {"joiner 1", {1, 1, 2, 4, 8, 4}, {2, 1, 2, 1, 2}, {2, 2}, {2, 2}, {2, 2, 1, 2}},
    {"joiner 2", {1, 1, 2, 4, 10, 4}, {2, 2, 2, 2, 2}, {2, 2}, {2, 2}, {2, 2, 2, 2}},
    // Vim's terminal shows the joiner as "<200d>".
    {"joiner 6", {1, 1, 2, 4, 18, 4}, {2, 6, 2, 6, 2}, {2, 2}, {2, 2}, {2, 2, 6, 2}},
    {"narrow emoji, joiner 6", {1, 1, 1, 2, 15, 2}, {1, 6, 1, 6, 1}, {1, 1}, {1, 1},
     {1, 1, 6, 1}},
    {"skin tone 1, indicator 1", {1, 1, 2, 3, 6, 2}, {2, 2, 2}, {2, 1}, {1, 1}, {2, 1, 2}},
    {"narrow emoji, skin tone 2", {1, 1, 1, 3, 3, 4}, {1, 1, 1}, {1, 2}, {2, 2}, {1, 2, 1}},
    // A skin tone drawn whole with its emoji joins it in a joined one too.
    {"skin tone joining", {1, 1, 2, 2, 10, 2}, {2, 2, 2, 2, 2}, {2}, {1, 1}, {2, 2, 2}},
    // "<1f1ef>"
    {"indicators shown escaped", {1, 1, 2, 4, 6, 14}, {2, 2, 2}, {2, 2}, {7, 7}, {2, 2, 2}},
};

TEST(TerminalWidths, SequencesAreSplitAtTheWidthsOfTheirParts) {
  for (const SplitCase& c : kSplitCases) {
    SCOPED_TRACE(c.name);
    const ExplainedMeasures explained = ExplainMeasures(c.measured);
    EXPECT_TRUE(explained.unexplained.empty());
    const TerminalWidths& widths = explained.widths;
    EXPECT_EQ(RunWidths(widths, "\U0001F469\u200D\U0001F469\u200D\U0001F466"), c.family);
    EXPECT_EQ(RunWidths(widths, "\U0001F44B\U0001F3FF"), c.modified);  // 👋🏿
    EXPECT_EQ(RunWidths(widths, "\U0001F1EF\U0001F1F5"), c.flag);      // 🇯🇵
    // A lone regional indicator, as while a flag is typed: half of one.
    EXPECT_EQ(RunWidths(widths, "\U0001F1EF"), Runs{c.flag.front()});
    // 🧑🏽‍💻: a skin tone inside a joined sequence.
    EXPECT_EQ(RunWidths(widths, "\U0001F9D1\U0001F3FD\u200D\U0001F4BB"), c.person_joined);
  }
}

TEST(TerminalWidths, AJoinerWiderThanWhatIsLeftOfTheRowWrapsWhole) {
  MeasuredColumns vim;
  vim.wide_pictograph = 2;
  vim.joined = 18;
  const TerminalWidths widths = WidthsFromMeasures(vim);
  const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
  std::vector<std::pair<ScreenPoint, std::size_t>> cells;
  const Placement placed = PlaceTextCells(
      {0, 6}, family, NextGrapheme(family, 0), widths, 10,
      [&](ScreenPoint at, std::string_view, std::size_t columns) { cells.push_back({at, columns}); });
  // 👨 at 6..7; the joiner does not fit in 8..9; 👩 after it; the second
  // joiner does not fit either.
  const std::vector<std::pair<ScreenPoint, std::size_t>> expected = {
      {{0, 6}, 2}, {{1, 0}, 6}, {{1, 6}, 2}, {{2, 0}, 6}, {{2, 6}, 2}};
  ASSERT_EQ(cells.size(), expected.size());
  for (std::size_t i = 0; i < cells.size(); ++i) {
    EXPECT_EQ(cells[i].first, expected[i].first) << i;
    EXPECT_EQ(cells[i].second, expected[i].second) << i;
  }
  EXPECT_EQ(placed.start, (ScreenPoint{0, 6}));
  EXPECT_EQ(placed.end, (ScreenPoint{2, 8}));
}

// Measures that no way of drawing explains: each is told, and its class
// keeps the default (or, for a Unicode version, the version before's).
struct UnexplainedCase {
  const char* name;
  MeasuredColumns measured;
  std::vector<UnexplainedMeasure> unexplained;
};

const UnexplainedCase kUnexplainedCases[] = {
    {"every class",
     {0, 3, 5, 0, 5, 3},
     {{kWidthSamples[0], 0}, {kWidthSamples[1], 3}, {kWidthSamples[2], 5}, {kWidthSamples[3], 0},
      {kWidthSamples[4], 5}, {kWidthSamples[5], 3}}},
    {"a joiner in half a cell", {1, 1, 2, 4, 7, 4}, {{kWidthSamples[4], 7}}},
    {"a joiner wider than any escaped form", {1, 1, 2, 4, 6 + 2 * 9, 4}, {{kWidthSamples[4], 24}}},
    {"a version's pictograph in three",
     {1, 1, 2, 4, 6, 4, {2, 2, 3, 2, 2, 1, 1}},
     {{kWidthSamples[8], 3}}},
    {"all explained", {2, 2, 2, 2, 2, 2, {2, 2, 2, 2, 2, 2, 2}}, {}},
    // A version's pictographs drawn as nothing (tmux) is a way of drawing;
    // 😀 drawn as nothing is not.
    {"a version drawn as nothing", {1, 1, 2, 4, 2, 2, {2, 2, 2, 2, 2, 2, 0}}, {}},
    {"the oldest pictographs drawn as nothing", {1, 1, 0, 0, 0, 2},
     {{kWidthSamples[2], 0}, {kWidthSamples[3], 0}, {kWidthSamples[4], 0}}},
};

TEST(TerminalWidths, MeasuresNoWayOfDrawingExplainsAreToldAndKeepTheDefaults) {
  for (const UnexplainedCase& c : kUnexplainedCases) {
    SCOPED_TRACE(c.name);
    const ExplainedMeasures explained = ExplainMeasures(c.measured);
    EXPECT_EQ(explained.unexplained, c.unexplained);
  }
  EXPECT_EQ(ExplainMeasures(kUnexplainedCases[0].measured).widths, TerminalWidths{});
  const TerminalWidths three = ExplainMeasures(kUnexplainedCases[3].measured).widths;
  EXPECT_EQ(three.added_pictograph[2], 2u);  // 11.0 as 10.0
  EXPECT_EQ(three.joined, (TerminalWidths::Sequence{false, 0}));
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
      {"\x1b[>0;276;0c", K::kSecondaryAttributes, 0, 0},
      {"\x1b[>84;0;0c", K::kSecondaryAttributes, 84, 0},
      {"\x1b[>85c", K::kSecondaryAttributes, 85, 0},
      {"\x1b[>c", std::nullopt, 0, 0},
      {"\x1b[>1;x;0c", std::nullopt, 0, 0},
      {"\x1bP>|tmux 3.3a\x1b\\", K::kTerminalVersion, 0, 0},
      {"\x1bP>|\x1b\\", std::nullopt, 0, 0},
      {"\x1bP>|tmux\x07" "3.3a\x1b\\", std::nullopt, 0, 0},
      {"\x1bP1$r0m\x1b\\", std::nullopt, 0, 0},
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
                         : reply->kind == K::kSecondaryAttributes
                             ? std::make_pair(reply->terminal_kind, std::size_t{0})
                                                          : std::make_pair(std::size_t{0}, std::size_t{0});
    EXPECT_EQ(numbers, std::make_pair(c.first, c.second));
    if (reply->kind == K::kTerminalVersion) {
      EXPECT_EQ(reply->version, "tmux 3.3a");
    }
  }
}

TerminalReply CursorAt(std::size_t column) {
  return ReplyOf(TerminalReply::Kind::kCursorPosition, 5, column, 0, 0);
}
// A run's marks.
const ProbeMarks kMarks{17, 20};
const TerminalReply kFence = ReplyOf(TerminalReply::Kind::kDeviceAttributes, 0, 0, 0, 0);

TEST(WidthProbe, TakesItsRepliesUpToTheFenceAndNothingAfter) {
  WidthProbe probe(kMarks);
  EXPECT_TRUE(probe.Take(CursorAt(kMarks.start)));  // before the samples
  for (std::size_t i = 0; i < WidthProbe::kFirstSamples; ++i) EXPECT_TRUE(probe.Take(CursorAt(3)));
  EXPECT_FALSE(probe.measured());
  EXPECT_TRUE(probe.Take(CursorAt(kMarks.end)));
  EXPECT_TRUE(probe.measured());
  EXPECT_FALSE(probe.Take(CursorAt(7)));  // a report more is someone else's
  EXPECT_FALSE(probe.answered());
  // The cluster mode after this run's reports is a part's (probe_parts.hpp).
  EXPECT_FALSE(probe.Take(ReplyOf(TerminalReply::Kind::kModeReport, 0, 0, 2027, 4)));
  EXPECT_TRUE(probe.Take(kFence));
  EXPECT_TRUE(probe.answered());
  EXPECT_FALSE(probe.Take(kFence));
  EXPECT_FALSE(probe.Take(CursorAt(3)));
  const TerminalWidths widths = probe.Widths();
  EXPECT_EQ(widths.ambiguous, 2u);
  EXPECT_EQ(widths.joined, TerminalWidths{}.joined);  // not asked in the first write
}

TEST(WidthProbe, ATerminalThatOnlyAnswersTheFenceKeepsTheDefaults) {
  WidthProbe probe;
  EXPECT_TRUE(probe.Take(kFence));
  EXPECT_TRUE(probe.answered());
  EXPECT_EQ(probe.Widths(), TerminalWidths{});
}

TEST(WidthProbe, ATerminalThatKeepsClustersDrawsFlagsWhole) {
  MeasuredColumns measured;
  measured.flag = 2;  // two regional indicators, one column each
  EXPECT_EQ(ExplainProbeAnswer(measured, std::nullopt).widths.flag, TerminalWidths{}.flag);
  EXPECT_EQ(ExplainProbeAnswer(measured, 1).widths.flag, (TerminalWidths::Sequence{true, 2}));
  EXPECT_EQ(ExplainProbeAnswer(measured, 3).widths.flag, (TerminalWidths::Sequence{true, 2}));
  EXPECT_EQ(ExplainProbeAnswer(measured, 0).widths.flag, TerminalWidths{}.flag);
}

TEST(WidthProbe, ReportsThatCannotBeItsOwnAreKeys) {
  WidthProbe probe(kMarks);
  // Modified F3 keys read as reports of row 1, never at a mark's column.
  EXPECT_FALSE(probe.Take(ReplyOf(TerminalReply::Kind::kCursorPosition, 1, 2, 0, 0)));
  EXPECT_FALSE(probe.Take(ReplyOf(TerminalReply::Kind::kCursorPosition, 1, 8, 0, 0)));
  EXPECT_FALSE(probe.Take(ReplyOf(TerminalReply::Kind::kCursorPosition, 1, 16, 0, 0)));
  EXPECT_TRUE(probe.Take(CursorAt(kMarks.start)));
  // The samples are all drawn on the start mark's row.
  EXPECT_FALSE(probe.Take(ReplyOf(TerminalReply::Kind::kCursorPosition, 1, 2, 0, 0)));
  for (std::size_t column : {2, 3, 3, 5}) EXPECT_TRUE(probe.Take(CursorAt(column)));
  EXPECT_FALSE(probe.Take(ReplyOf(TerminalReply::Kind::kCursorPosition, 1, 3, 0, 0)));
  EXPECT_TRUE(probe.Take(CursorAt(kMarks.end)));
  EXPECT_EQ(probe.Widths().ambiguous, 1u);
  EXPECT_EQ(probe.Widths().selected_emoji, 2u);
  EXPECT_EQ(probe.Measured().with_modifier, 4u);
}

// What the terminal answers to each write of the probe, as libvterm words
// its replies (a report of a row below 1000 in at most 9 bytes): no more
// than the 64 bytes it keeps of the replies to one write.
TEST(WidthProbe, EachWritesRepliesFitWhatLibvtermKeeps) {
  const auto reply_bytes = [](const std::string& request) {
    std::size_t bytes = 0;
    const std::pair<std::string_view, std::size_t> replies[] = {
        {"\x1b[6n", 9}, {"\x1b[c", 7}, {"\x1b[?2027$p", 11}, {"\x1b[>0q", 19}, {"\x1b[>c", 12}};
    for (const auto& [asked, answer] : replies)
      for (std::size_t at = request.find(asked); at != std::string::npos;
           at = request.find(asked, at + 1))
        bytes += answer;
    return bytes;
  };
  EXPECT_LE(reply_bytes(WidthProbe::Request(kMarks)), 64u);
  for (std::size_t part = 0; part < ProbeParts::kParts; ++part)
    EXPECT_LE(reply_bytes(ProbeParts::Request(part)), 64u) << part;
}

TEST(WidthProbe, TheRequestsDrawEachSampleOnceFromTheRowStart) {
  const std::string first = WidthProbe::Request(kMarks);
  // The start mark first, 16 columns right of the row's start.
  EXPECT_EQ(first.substr(0, 10), "\r\x1b[16C\x1b[6n");
  // The end mark after the last sample, then the row is erased before the
  // fence.
  const std::string last =
      "\r" + std::string(kWidthSamples[WidthProbe::kFirstSamples - 1]) + "\x1b[6n";
  EXPECT_EQ(first.find("\r\x1b[19C\x1b[6n\r\x1b[K\x1b[c"), first.find(last) + last.size());
  EXPECT_EQ(first.substr(first.size() - 3), "\x1b[c");
  std::string all = first;
  for (std::size_t part = 0; part < ProbeParts::kParts; ++part) {
    const std::string request = ProbeParts::Request(part);
    // Each part ends at its end mark, asked there.
    std::string end = "\r";
    AppendCursorForward(end, ProbeParts::EndMark(part) - 1);
    end += "\x1b[6n\r";
    EXPECT_EQ(request.substr(request.size() - end.size()), end) << part;
    all += request;
  }
  for (std::string_view sample : kWidthSamples) {
    const std::string drawn = "\r" + std::string(sample) + "\x1b[6n";
    EXPECT_NE(all.find(drawn), std::string::npos);
    EXPECT_EQ(all.find(drawn), all.rfind(drawn));
  }
  // What the terminal is, asked once, in the last part.
  const std::string identity = ProbeParts::Request(ProbeParts::kSampleParts);
  for (std::string_view asked : {"\x1b[?2027$p", "\x1b[>0q", "\x1b[>c"}) {
    EXPECT_NE(identity.find(asked), std::string::npos);
    EXPECT_EQ(all.find(asked), all.rfind(asked));
  }
}

TEST(ProbeMarks, EverySeedPicksColumnsNoKeyHasWithinTheNarrowestTerminal) {
  std::set<std::pair<std::size_t, std::size_t>> picked;
  for (std::uint64_t seed = 0; seed < 2000; ++seed) {
    const ProbeMarks marks = ProbeMarksFrom(seed * 7919);
    EXPECT_GE(std::min(marks.start, marks.end), 17u) << seed;
    EXPECT_LE(std::max(marks.start, marks.end), 24u) << seed;
    picked.insert({marks.start, marks.end});
  }
  // Seeds a little apart (runs started one after another) pick every pair.
  EXPECT_EQ(picked.size(), ProbeMarks::kMarkPairs);
  EXPECT_EQ(RunProbeMarks(), RunProbeMarks());
  EXPECT_EQ(WidthProbe::Request(), WidthProbe::Request(RunProbeMarks()));
}

}  // namespace
}  // namespace ccommit
