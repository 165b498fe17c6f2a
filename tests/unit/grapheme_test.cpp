#include "text/grapheme.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/shown_text.hpp"
#include "support/virtual_terminal.hpp"

namespace ccommit {
namespace {

struct Segmented {
  std::string bytes;
  Grapheme::Kind kind;
  std::size_t width;
};

std::vector<Segmented> Segment(std::string_view text) {
  std::vector<Segmented> out;
  for (std::size_t i = 0; i < text.size();) {
    Grapheme g = NextGrapheme(text, i);
    EXPECT_GT(g.length, 0u) << "at " << i;
    if (g.length == 0) break;
    out.push_back({std::string(text.substr(i, g.length)), g.kind, g.width});
    i += g.length;
  }
  return out;
}

constexpr auto kText = Grapheme::Kind::kText;
constexpr auto kControl = Grapheme::Kind::kControl;
constexpr auto kFormat = Grapheme::Kind::kFormat;
constexpr auto kInvalid = Grapheme::Kind::kInvalid;

struct SegmentCase {
  const char* name;
  std::string text;
  std::vector<Segmented> expected;
};

class GraphemeSegmentTest : public testing::TestWithParam<SegmentCase> {};

TEST_P(GraphemeSegmentTest, SplitsIntoUserPerceivedCharacters) {
  const SegmentCase& c = GetParam();
  std::vector<Segmented> got = Segment(c.text);
  ASSERT_EQ(got.size(), c.expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].bytes, c.expected[i].bytes) << "grapheme " << i;
    EXPECT_EQ(got[i].kind, c.expected[i].kind) << "grapheme " << i;
    EXPECT_EQ(got[i].width, c.expected[i].width) << "grapheme " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, GraphemeSegmentTest,
    testing::Values(
        SegmentCase{"Ascii", "ab", {{"a", kText, 1}, {"b", kText, 1}}},
        SegmentCase{"Chinese", "界面", {{"界", kText, 2}, {"面", kText, 2}}},
        SegmentCase{"FullWidthPunctuation", "：、", {{"：", kText, 2}, {"、", kText, 2}}},
        SegmentCase{"CombiningMark", "e\u0301x", {{"e\u0301", kText, 1}, {"x", kText, 1}}},
        SegmentCase{"HangulJamo", "\u1100\u1161\u11A8", {{"\u1100\u1161\u11A8", kText, 2}}},
        SegmentCase{"EmojiZwjFamily",
                    "\U0001F468\u200D\U0001F469\u200D\U0001F467!",
                    {{"\U0001F468\u200D\U0001F469\u200D\U0001F467", kText, 2}, {"!", kText, 1}}},
        SegmentCase{"EmojiWithSkinTone", "\U0001F44D\U0001F3FB", {{"\U0001F44D\U0001F3FB", kText, 4}}},
        SegmentCase{"Flags", "\U0001F1E8\U0001F1F3\U0001F1EF",
                    {{"\U0001F1E8\U0001F1F3", kText, 2}, {"\U0001F1EF", kText, 1}}},
        SegmentCase{"VariationSelector", "\u2764\uFE0F", {{"\u2764\uFE0F", kText, 1}}},
        SegmentCase{"ControlsStandAlone", "a\t\x01\x7F",
                    {{"a", kText, 1}, {"\t", kControl, 2}, {"\x01", kControl, 2}, {"\x7F", kControl, 2}}},
        SegmentCase{"C1Control", "\u0085a", {{"\u0085", kControl, 6}, {"a", kText, 1}}},
        SegmentCase{"CarriageReturnAndLineFeedApart", "\r\n", {{"\r", kControl, 2}, {"\n", kControl, 2}}},
        SegmentCase{"InvalidBytesOneByOne", "\xFF\xE7\x95",
                    {{"\xFF", kInvalid, 4}, {"\xE7", kInvalid, 4}, {"\x95", kInvalid, 4}}},
        SegmentCase{"MarkDoesNotJoinAnInvalidByte", "\xFF\u0301",
                    {{"\xFF", kInvalid, 4}, {"\u0301", kText, 0}}},
        SegmentCase{"MarkDoesNotJoinAControl", "\t\u0301", {{"\t", kControl, 2}, {"\u0301", kText, 0}}},
        SegmentCase{"OverlongAndSurrogate", "\xC0\xAF\xED\xA0\x80",
                    {{"\xC0", kInvalid, 4}, {"\xAF", kInvalid, 4}, {"\xED", kInvalid, 4},
                     {"\xA0", kInvalid, 4}, {"\x80", kInvalid, 4}}},
        // Zero-width, direction and other format characters, and the line
        // and paragraph separators, each alone, joining nothing: not the
        // letters around them, nor a mark after them, nor (for a prepended
        // one) the digit after it.
        SegmentCase{"FormatCharactersStandAlone", "a\u200Bb\u2028\u2029c\u202Ed\uFEFF\u00AD\u0600\u0661",
                    {{"a", kText, 1}, {"\u200B", kFormat, 6}, {"b", kText, 1}, {"\u2028", kFormat, 6},
                     {"\u2029", kFormat, 6}, {"c", kText, 1}, {"\u202E", kFormat, 6}, {"d", kText, 1},
                     {"\uFEFF", kFormat, 6}, {"\u00AD", kFormat, 6}, {"\u0600", kFormat, 6},
                     {"\u0661", kText, 1}}},
        SegmentCase{"MarkDoesNotJoinAFormatCharacter", "\u200B\u0301",
                    {{"\u200B", kFormat, 6}, {"\u0301", kText, 0}}},
        SegmentCase{"AstralFormatCharacter", "\U000E0001x", {{"\U000E0001", kFormat, 10}, {"x", kText, 1}}},
        // A joiner is part of an emoji only between two pictographs.
        SegmentCase{"JoinerOutsideAnEmojiSequence", "a\u200Db\u200D\U0001F469\u200D",
                    {{"a", kText, 1}, {"\u200D", kFormat, 6}, {"b", kText, 1}, {"\u200D", kFormat, 6},
                     {"\U0001F469", kText, 2}, {"\u200D", kFormat, 6}}},
        SegmentCase{"JoinerAtTheStart", "\u200D\U0001F469", {{"\u200D", kFormat, 6}, {"\U0001F469", kText, 2}}},
        SegmentCase{"EmojiZwjSequenceWithSkinTone", "\U0001F468\U0001F3FB\u200D\U0001F4BBx",
                    {{"\U0001F468\U0001F3FB\u200D\U0001F4BB", kText, 4}, {"x", kText, 1}}},
        // Tags spell a subdivision flag after a pictograph, and nothing
        // elsewhere.
        SegmentCase{"EmojiTagSequence",
                    "\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007Fx",
                    {{"\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F", kText, 2},
                     {"x", kText, 1}}},
        SegmentCase{"TagsOutsideAnEmoji", "a\U000E0067\U000E007F",
                    {{"a", kText, 1}, {"\U000E0067", kFormat, 10}, {"\U000E007F", kFormat, 10}}},
        // Tags after another emoji spell no flag: each is shown, so no
        // hidden text goes with the emoji.
        SegmentCase{"TagsAfterAnotherEmoji", "k\U0001F600\U000E0072\U000E006D\U000E007F",
                    {{"k", kText, 1}, {"\U0001F600", kText, 2}, {"\U000E0072", kFormat, 10},
                     {"\U000E006D", kFormat, 10}, {"\U000E007F", kFormat, 10}}},
        SegmentCase{"BlackFlagAndTagsWithoutCancel", "\U0001F3F4\U000E0067\U000E0062x",
                    {{"\U0001F3F4", kText, 2}, {"\U000E0067", kFormat, 10},
                     {"\U000E0062", kFormat, 10}, {"x", kText, 1}}},
        SegmentCase{"BlackFlagAndCancelWithoutTags", "\U0001F3F4\U000E007F",
                    {{"\U0001F3F4", kText, 2}, {"\U000E007F", kFormat, 10}}},
        SegmentCase{"ATagTakesNoMark", "\U000E0067\u0301\U000E007F\u0301",
                    {{"\U000E0067", kFormat, 10}, {"\u0301", kText, 0}, {"\U000E007F", kFormat, 10},
                     {"\u0301", kText, 0}}},
        // A flag joined on to what is before it would not fit in one
        // grapheme: its tags are shown.
        SegmentCase{"FlagAfterAJoiner", "\U0001F600\u200D\U0001F3F4\U000E0067\U000E007F",
                    {{"\U0001F600\u200D\U0001F3F4", kText, 2}, {"\U000E0067", kFormat, 10},
                     {"\U000E007F", kFormat, 10}}},
        SegmentCase{"TwoFlagsInARow",
                    "\U0001F3F4\U000E0067\U000E007F\U0001F3F4\U000E0062\U000E007F",
                    {{"\U0001F3F4\U000E0067\U000E007F", kText, 2},
                     {"\U0001F3F4\U000E0062\U000E007F", kText, 2}}},
        // A joiner that would begin a character is shown, and the emoji
        // after it takes its own columns.
        SegmentCase{"JoinerAfterAnEscapedNonJoiner", "\U0001F600\u200C\u200D\U0001F600",
                    {{"\U0001F600", kText, 2}, {"\u200C", kFormat, 6}, {"\u200D", kFormat, 6},
                     {"\U0001F600", kText, 2}}},
        SegmentCase{"JoinerAfterAnEscapedTag", "\U0001F600\U000E0067\u200D\U0001F600",
                    {{"\U0001F600", kText, 2}, {"\U000E0067", kFormat, 10}, {"\u200D", kFormat, 6},
                     {"\U0001F600", kText, 2}}},
        SegmentCase{"JoinerAfterAFlag", "\U0001F3F4\U000E0067\U000E007F\u200D\U0001F600",
                    {{"\U0001F3F4\U000E0067\U000E007F\u200D\U0001F600", kText, 2}}}),
    [](const testing::TestParamInfo<SegmentCase>& info) { return std::string(info.param.name); });

std::string Repeated(std::string_view piece, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += piece;
  return out;
}

// The tags that spell `ascii`.
std::string Tags(std::string_view ascii) {
  std::string out;
  for (char c : ascii) out += "\xF3\xA0" + std::string(1, static_cast<char>(0x80 + c / 64)) +
                             std::string(1, static_cast<char>(0x80 + c % 64));
  return out;
}

TEST(GraphemeTest, AFlagHoldsAtMostAGraphemesCodePoints) {
  const std::string flag = "\U0001F3F4" + Tags(std::string(30, 'a')) + "\U000E007F";
  std::vector<Segmented> got = Segment(flag);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].kind, kText);
  EXPECT_EQ(got[0].width, 2u);

  const std::string too_long = "\U0001F3F4" + Tags(std::string(31, 'a')) + "\U000E007F";
  got = Segment(too_long);
  ASSERT_EQ(got.size(), 33u);
  for (std::size_t i = 1; i < got.size(); ++i) EXPECT_EQ(got[i].kind, kFormat) << i;
}

// Where a long run is cut right before or right after a joiner, the
// joiner is shown on its own and the emoji after it takes its columns.
TEST(GraphemeTest, AJoinerAtACutIsShown) {
  struct Case {
    int marks;  // after the first emoji, so that the joiner is the 32nd or 33rd code point
    std::vector<Segmented> expected;
  };
  const std::string marks30 = "\U0001F600" + Repeated("\u0301", 30);
  const std::string marks31 = marks30 + "\u0301";
  const std::vector<Case> cases = {
      {30, {{marks30, kText, 2}, {"\u200D", kFormat, 6}, {"\U0001F600", kText, 2}}},
      {31, {{marks31, kText, 2}, {"\u200D", kFormat, 6}, {"\U0001F600", kText, 2}}},
  };
  for (const Case& c : cases) {
    const std::string text = "\U0001F600" + Repeated("\u0301", c.marks) + "\u200D\U0001F600";
    std::vector<Segmented> got = Segment(text);
    ASSERT_EQ(got.size(), c.expected.size()) << c.marks;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].bytes, c.expected[i].bytes) << c.marks << " marks, grapheme " << i;
      EXPECT_EQ(got[i].kind, c.expected[i].kind) << c.marks << " marks, grapheme " << i;
      EXPECT_EQ(got[i].width, c.expected[i].width) << c.marks << " marks, grapheme " << i;
    }
  }
}

// What the editor counts is what a terminal that draws code point by code
// point (a pictograph after a joiner in the joiner's cell) takes, written
// the way the editor writes it, also where long runs are cut.
TEST(GraphemeTest, WidthsAddUpOnATerminal) {
  const std::vector<std::string> texts = {
      "\U0001F600" + Repeated("\u0301", 31) + "\u200D\U0001F600" + std::string(30, 'y'),
      "\U0001F600" + Repeated("\u0301", 30) + "\u200D\U0001F600" + std::string(30, 'y'),
      "\U0001F468" + Repeated("\u200D\U0001F469", 100) + "y",
      "\U0001F600\u200C\u200D\U0001F600y",
      "ok\U0001F600" + Tags("rm -rf /") + "\u0301y",
      Repeated("\U0001F3F4" + Tags("gbsct") + "\U000E007F\u200D\U0001F600", 20),
  };
  for (const std::string& text : texts) {
    std::size_t counted = 0;
    for (const Segmented& g : Segment(text)) counted += g.width;
    testing_support::VirtualTerminal terminal(100000, 2);
    terminal.Feed(testing_support::Shown(text));
    EXPECT_EQ(terminal.cursor_column(), counted) << testing_support::Shown(text);
  }
}

TEST(GraphemeTest, AVeryLongRunOfMarksIsCutIntoBoundedPieces) {
  std::string text = "e";
  for (int i = 0; i < 100; ++i) text += "\u0301";
  std::vector<Segmented> got = Segment(text);
  ASSERT_EQ(got.size(), 4u);  // 101 code points, at most 32 in each piece
  EXPECT_EQ(got[0].bytes.size(), 1u + 31 * 2);
  EXPECT_EQ(got[0].width, 1u);
}

// Going back from any boundary finds the same boundaries as going forward
// from the start, however the text around them looks.
TEST(GraphemeTest, BackwardAndForwardAgree) {
  std::string long_marks = "a";
  for (int i = 0; i < 40; ++i) long_marks += "\u0301";
  const std::vector<std::string> texts = {
      "ab界面e\u0301\U0001F1E8\U0001F1F3\U0001F1EF\U0001F1F5\U0001F1F0x",
      "\U0001F468\u200D\U0001F469\u200D\U0001F467\U0001F44D\U0001F3FB\xFF\x80\t\u0301z",
      std::string("\u0600\u0661a\u1100\u1161\u11A8\u1100") + long_marks + "q\xE7\x95\x8C\xE7\x95",
      "a\u200Bb\u200D\U0001F468\u200D\U0001F469\u200Dc\u0301\u200D\u0600\u0661\U0001F3F4\U000E0067"
      "\U000E007F\U000E0067\u202Ez\u200D\u200D\U0001F469",
  };
  for (const std::string& text : texts) {
    std::vector<std::size_t> boundaries = {0};
    for (std::size_t i = 0; i < text.size();) boundaries.push_back(i += NextGrapheme(text, i).length);
    for (std::size_t k = 1; k < boundaries.size(); ++k) {
      EXPECT_EQ(PreviousGraphemeStart(text, boundaries[k]), boundaries[k - 1]) << text;
      EXPECT_EQ(GraphemeStartAtOrBefore(text, boundaries[k - 1]), boundaries[k - 1]) << text;
      for (std::size_t inside = boundaries[k - 1] + 1; inside < boundaries[k]; ++inside) {
        EXPECT_EQ(GraphemeStartAtOrBefore(text, inside), boundaries[k - 1]) << text;
        EXPECT_EQ(GraphemeBoundaryAtOrAfter(text, inside), boundaries[k]) << text;
      }
    }
  }
}

std::size_t CodePoints(std::string_view bytes) {
  std::size_t count = 0;
  for (char c : bytes) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

// Long runs of characters that join: wherever a scan starts and whichever
// way it goes, it finds the boundaries that a walk from the start finds,
// and no grapheme is longer than the bound.
class GraphemeLongRunTest : public testing::TestWithParam<std::pair<const char*, std::string>> {};

TEST_P(GraphemeLongRunTest, EveryScanFindsTheSameBoundaries) {
  const std::string& text = GetParam().second;
  std::vector<std::size_t> boundaries = {0};
  for (GraphemeWalker walker(text, 0); walker.offset() < text.size();) {
    const Grapheme g = walker.Next();
    ASSERT_GT(g.length, 0u);
    EXPECT_LE(CodePoints(text.substr(boundaries.back(), g.length)), kMaxGraphemeCodePoints);
    boundaries.push_back(walker.offset());
  }
  GraphemeBackWalker back(text, text.size());
  for (std::size_t k = boundaries.size() - 1; k > 0; --k) {
    ASSERT_EQ(back.Previous(), boundaries[k - 1]) << "back from " << boundaries[k];
    ASSERT_EQ(PreviousGraphemeStart(text, boundaries[k]), boundaries[k - 1]);
    ASSERT_EQ(boundaries[k - 1] + NextGrapheme(text, boundaries[k - 1]).length, boundaries[k]);
    GraphemeWalker from_here(text, boundaries[k - 1]);
    for (std::size_t j = k; j < boundaries.size() && j < k + 3; ++j) {
      from_here.Next();
      ASSERT_EQ(from_here.offset(), boundaries[j]) << "from " << boundaries[k - 1];
    }
    for (std::size_t inside = boundaries[k - 1] + 1; inside < boundaries[k]; ++inside) {
      ASSERT_EQ(GraphemeStartAtOrBefore(text, inside), boundaries[k - 1]);
      ASSERT_EQ(GraphemeBoundaryAtOrAfter(text, inside), boundaries[k]);
    }
  }
  // The bytes on each side of any point tell whether it is a boundary.
  for (std::size_t at = 0; at <= text.size(); ++at) {
    const std::string_view all(text);
    ASSERT_EQ(at + BytesJoinedAcross(all.substr(0, at), all.substr(at)),
              at == text.size() ? at : GraphemeBoundaryAtOrAfter(text, at))
        << "at " << at;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, GraphemeLongRunTest,
    testing::Values(
        std::make_pair("Marks", "x" + std::string("e") + Repeated("\u0301", 300) + "y"),
        std::make_pair("MarksAfterAMark", Repeated("\u0301", 200) + "a\u0302"),
        std::make_pair("ZwjChain", "\U0001F468" + Repeated("\u200D\U0001F469", 150) + "z"),
        std::make_pair("ExtendingsBeforeAJoiner",
                       "\U0001F468" + Repeated("\u0301", 140) + "\u200D\U0001F469" +
                           "\U0001F468" + Repeated("\u0301", 20) + "\u200D\U0001F469"),
        std::make_pair("RegionalIndicators", "a" + Repeated("\U0001F1E8", 301) + "b" +
                                                 Repeated("\U0001F1F3", 7)),
        std::make_pair("HangulJamo", Repeated("\u1100", 150) + Repeated("\u1161", 150)),
        std::make_pair("TagsAfterAnEmoji", "ok\U0001F600" + Repeated(Tags("rm -rf "), 40) + "\u0301"),
        std::make_pair("TagsAlone", Repeated(Tags("x"), 200) + "\U000E007F\U0001F3F4"),
        std::make_pair("FlagsAndTags",
                       Repeated("\U0001F3F4" + Tags("gbeng") + "\U000E007F", 10) + "\U0001F3F4" +
                           Tags(std::string(31, 'a')) + "\U000E007F\U0001F3F4" + Tags("ab") +
                           "\U0001F600\U0001F3F4" + Tags(std::string(30, 'z')) + "\U000E007F\u0301"),
        std::make_pair("JoinersAtCuts", "\U0001F600" + Repeated("\u0301", 30) +
                                            Repeated("\u200D\U0001F469", 70) + "\U0001F600" +
                                            Repeated("\u0301", 31) + Repeated("\u200D\U0001F469", 70)),
        std::make_pair("InvalidAndControls",
                       Repeated("\x80\xE7\x95", 50) + Repeated("\t\u0301", 50) + "\xE7\x95\x8C"),
        std::make_pair("Mixed", Repeated("\u0600", 40) + "a" + Repeated("e\u0301\u200D", 60) +
                                    "\U0001F44D\U0001F3FB\u200D" + Repeated("\u0301", 130))),
    [](const auto& info) { return std::string(info.param.first); });

// The first code points of a run go in clusters of the bound counted from
// its start; each code point after them is a cluster of its own.
TEST(GraphemeTest, ALongRunIsCutTheSameWayFromAnywhere) {
  const std::string text = "e" + Repeated("\u0301", 299);
  std::vector<std::size_t> lengths;
  for (std::size_t i = 0; i < text.size(); i += lengths.back())
    lengths.push_back(NextGrapheme(text, i).length);
  ASSERT_EQ(lengths.size(), 4 + (300 - kCountedRunCodePoints));
  EXPECT_EQ(lengths[0], 1u + 31 * 2);
  for (std::size_t k = 1; k < 4; ++k) EXPECT_EQ(lengths[k], 32u * 2) << k;
  for (std::size_t k = 4; k < lengths.size(); ++k) EXPECT_EQ(lengths[k], 2u) << k;
  // Looking back from the end takes one code point, not the run.
  EXPECT_EQ(PreviousGraphemeStart(text, text.size()), text.size() - 2);
}

TEST(GraphemeTest, EscapedForms) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"\x01", "^A"}, {"\t", "^I"}, {"\x1B", "^["}, {"\x1F", "^_"}, {std::string(1, '\0'), "^@"},
      {"\x7F", "^?"}, {"\u0085", "\\u0085"}, {"\u009F", "\\u009f"}, {"\xFF", "\\xff"},
      {"\x80", "\\x80"}, {"\u200B", "\\u200b"}, {"\u200D", "\\u200d"}, {"\u2028", "\\u2028"},
      {"\u202E", "\\u202e"}, {"\uFEFF", "\\ufeff"}, {"\U000E0001", "\\U000e0001"}};
  for (const auto& [grapheme, shown] : cases) {
    std::string form = EscapedForm(grapheme);
    EXPECT_EQ(form, shown);
    EXPECT_EQ(form.size(), NextGrapheme(grapheme, 0).width) << shown;
  }
}

// Text that a terminal draws as nothing (a pictograph newer than its width
// table) is shown escaped code point by code point, the whole grapheme.
TEST(GraphemeTest, EscapedFormsOfText) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"\U0001FAE8", "\\U0001fae8"},
      {"\U0001FA77\uFE0F", "\\U0001fa77\\ufe0f"},
      {"\U0001FAF7\U0001F3FD", "\\U0001faf7\\U0001f3fd"},
      {"\U0001FABF\u200D\U0001F525", "\\U0001fabf\\u200d\\U0001f525"}};
  for (const auto& [grapheme, shown] : cases) {
    ASSERT_EQ(NextGrapheme(grapheme, 0).length, grapheme.size()) << shown;
    EXPECT_EQ(EscapedForm(grapheme), shown);
  }
}

TEST(GraphemeTest, WhiteSpaceGraphemes) {
  const std::string text = "a \u3000\t\u00A0e\u0301";
  EXPECT_FALSE(IsWhiteSpaceGrapheme(text, 0));
  EXPECT_TRUE(IsWhiteSpaceGrapheme(text, 1));
  EXPECT_TRUE(IsWhiteSpaceGrapheme(text, 2));   // ideographic space
  EXPECT_TRUE(IsWhiteSpaceGrapheme(text, 5));   // tab
  EXPECT_TRUE(IsWhiteSpaceGrapheme(text, 6));   // no-break space
  EXPECT_FALSE(IsWhiteSpaceGrapheme(text, 8));  // e with a mark
}

}  // namespace
}  // namespace ccommit
