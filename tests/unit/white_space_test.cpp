/*
 * Runs one table of strings through both trimming functions, the one that returns its result and
 * the one that edits a string in place, and expects the same text from each. Each row becomes a
 * test of its own, named by its label.
 */
#include "text/white_space.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ccommit {
namespace {

struct TrimCase {
  // Ends up in the test's name, so it must be unique in the table and hold only ASCII letters,
  // digits and underscores.
  const char* label;
  std::string input;
  std::string expected;
};

class TrimWhiteSpaceTest : public testing::TestWithParam<TrimCase> {};

TEST_P(TrimWhiteSpaceTest, RemovesWhiteSpaceAtBothEndsOnly) {
  const TrimCase& c = GetParam();
  EXPECT_EQ(std::string(TrimWhiteSpace(c.input)), c.expected);
  // GetParam() gives a const row, so the in-place call needs a copy.
  std::string in_place = c.input;
  TrimWhiteSpaceInPlace(in_place);
  EXPECT_EQ(in_place, c.expected);
}

// Literals are split after an escape because \x takes in every hex digit that follows: "\x80"
// "feat" in one piece would read "\x80fea". Inputs with NUL bytes pass their length, or they would
// end at the first NUL.
const TrimCase kTrimCases[] = {
    {"empty", "", ""},
    {"nothing_to_trim", "fix typo", "fix typo"},
    {"ascii_controls", "\t\n\v\f\r x \r\n", "x"},
    {"inner_kept", "  two  words\t\t", "two  words"},
    {"only_white_space", " \t\xE3\x80\x80 ", ""},
    {"ideographic_space", "\xE3\x80\x80" "feat" "\xE3\x80\x80", "feat"},
    {"every_wide_character",
     "\xC2\x85\xC2\xA0\xE1\x9A\x80\xE2\x80\x80\xE2\x80\x81\xE2\x80\x82\xE2\x80\x83\xE2\x80\x84"
     "\xE2\x80\x85\xE2\x80\x86\xE2\x80\x87\xE2\x80\x88\xE2\x80\x89\xE2\x80\x8A\xE2\x80\xA8"
     "\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\x9F\xE3\x80\x80" "a"
     "\xE3\x80\x80\xE2\x81\x9F\xE2\x80\xAF\xC2\xA0\xC2\x85",
     "a"},
    // Look-alikes that are not white space, and bytes that are not valid
    // UTF-8, which stop the trimming where they stand.
    {"zero_width_space_kept", "\xE2\x80\x8B" "a" "\xE2\x80\x8B", "\xE2\x80\x8B" "a" "\xE2\x80\x8B"},
    {"bom_kept", "\xEF\xBB\xBF" "a", "\xEF\xBB\xBF" "a"},
    {"nul_kept", std::string("\0a\0", 3), std::string("\0a\0", 3)},
    {"lone_continuation_stops", "\x85 a \xA0", "\x85 a \xA0"},
    {"invalid_byte_stops", " \xFF a \xFF ", "\xFF a \xFF"},
    {"truncated_wide_stops", "\xE3\x80 a", "\xE3\x80 a"},
    {"hyphen_kept", "\xE2\x80\x90" "a", "\xE2\x80\x90" "a"},
    {"chinese_kept", " 修补错误 ", "修补错误"},
};

INSTANTIATE_TEST_SUITE_P(Cases, TrimWhiteSpaceTest, testing::ValuesIn(kTrimCases),
                         [](const testing::TestParamInfo<TrimCase>& info) {
                           return std::string(info.param.label);
                         });

}  // namespace
}  // namespace ccommit
