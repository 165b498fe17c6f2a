#include "text/printable.hpp"

#include <gtest/gtest.h>

#include <string>

#include "text/grapheme.hpp"

namespace ccommit {
namespace {

struct PrintableCase {
  const char* name;
  char32_t code_point;
  bool printable;
};

const PrintableCase kPrintableCases[] = {
    {"AsciiSpace", U' ', true},
    {"AsciiLetter", U'a', true},
    {"AsciiSymbol", U'~', true},
    {"Ideograph", U'界', true},
    {"CombiningMark", 0x0301, true},
    {"ArabicIndicDigit", 0x0660, true},
    {"CurrencySign", 0x20AC, true},
    {"Emoji", 0x1F600, true},
    // Added in Unicode 15.0 (the shaking face): printable here as utf8proc
    // gives it two columns, where data of Unicode 14.0 knew it not.
    {"NewInUnicode15", 0x1FAE8, true},
    {"Tab", U'\t', false},
    {"Delete", 0x7F, false},
    {"C1Control", 0x85, false},
    {"NoBreakSpace", 0xA0, false},
    {"IdeographicSpace", 0x3000, false},
    {"SoftHyphen", 0xAD, false},
    {"ZeroWidthSpace", 0x200B, false},
    {"RightToLeftOverride", 0x202E, false},
    {"ByteOrderMark", 0xFEFF, false},
    {"LineSeparator", 0x2028, false},
    {"ParagraphSeparator", 0x2029, false},
    {"Surrogate", 0xD800, false},
    {"PrivateUse", 0xE000, false},
    {"Unassigned", 0x0378, false},
    {"LastCodePoint", 0x10FFFF, false},
    {"AboveLastCodePoint", 0x110000, false},
};

class PrintableTest : public testing::TestWithParam<PrintableCase> {};

TEST_P(PrintableTest, FollowsTheGeneralCategory) {
  EXPECT_EQ(IsPrintable(GetParam().code_point), GetParam().printable);
}

INSTANTIATE_TEST_SUITE_P(Cases, PrintableTest, testing::ValuesIn(kPrintableCases),
                         [](const testing::TestParamInfo<PrintableCase>& info) {
                           return std::string(info.param.name);
                         });

// Printable characters, grapheme breaks and widths come from the one copy
// of utf8proc's data: a character new in its version is printable and
// takes its columns.
TEST(UnicodeVersionTest, PrintableAndWidthAgree) {
  const std::string shaking_face = "\U0001FAE8";
  EXPECT_TRUE(IsPrintable(0x1FAE8));
  EXPECT_EQ(NextGrapheme(shaking_face, 0).width, 2u);
}

}  // namespace
}  // namespace ccommit
