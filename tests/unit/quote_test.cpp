/*
 * Checks QuoteForMessage against a table of inputs and their exact quoted forms, one test for each
 * row. Printable text stays as it is between double quotes, while quotes, backslashes, controls,
 * unprintable characters and bytes that are not valid UTF-8 become escapes.
 */
#include "cli/quote.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace ccommit {
namespace {

struct QuoteCase {
  const char* name;
  std::string_view text;
  std::string_view quoted;
};

// Inputs are written as string_view literals so that embedded NULs count.
using namespace std::string_view_literals;

const QuoteCase kQuoteCases[] = {
    {"Empty", ""sv, R"("")"sv},
    {"PlainAscii", "yes"sv, R"("yes")"sv},
    {"AllPrintableAscii", " ~!az09"sv, R"(" ~!az09")"sv},
    {"QuoteAndBackslash", R"(say "a\b")"sv, R"("say \"a\\b\"")"sv},
    {"NamedControls", "\a\b\f\n\r\t\v"sv, R"("\a\b\f\n\r\t\v")"sv},
    {"OtherControls", "\x01\x1b\x1f\x7f"sv, R"("\x01\x1b\x1f\x7f")"sv},
    {"Nul", "a\0b"sv, R"("a\x00b")"sv},
    {"Chinese", "是的"sv, R"("是的")"sv},
    {"CombiningMark", "e\xcc\x81"sv, "\"e\xcc\x81\""sv},
    {"C1Control", "\xc2\x85"sv, R"("\u0085")"sv},
    {"NoBreakSpace", "\xc2\xa0"sv, R"("\u00a0")"sv},
    {"SoftHyphen", "\xc2\xad"sv, R"("\u00ad")"sv},
    {"Unassigned", "\xcd\xb8"sv, R"("\u0378")"sv},
    {"ZeroWidthSpace", "\xe2\x80\x8b"sv, R"("\u200b")"sv},
    {"LineSeparator", "\xe2\x80\xa8"sv, R"("\u2028")"sv},
    {"IdeographicSpace", "a\xe3\x80\x80z"sv, R"("a\u3000z")"sv},
    {"PrivateUse", "\xee\x80\x80"sv, R"("\ue000")"sv},
    {"AstralPrintable", "\xf0\x9f\x98\x80"sv, "\"\xf0\x9f\x98\x80\""sv},
    {"AstralTag", "\xf3\xa0\x80\x81"sv, R"("\U000e0001")"sv},
    {"LastCodePoint", "\xf4\x8f\xbf\xbf"sv, R"("\U0010ffff")"sv},
    {"LoneFF", "\xff"sv, R"("\xff")"sv},
    {"LoneContinuation", "a\x80z"sv, R"("a\x80z")"sv},
    {"Truncated", "\xe4\xbd"sv, R"("\xe4\xbd")"sv},
    {"TruncatedThenAscii", "\xe4\xbd\x22x"sv, R"("\xe4\xbd\"x")"sv},
    {"TruncatedThenChinese", "\xe4\xbd是"sv, R"("\xe4\xbd是")"sv},
    {"Overlong2", "\xc0\xaf"sv, R"("\xc0\xaf")"sv},
    {"Overlong3", "\xe0\x9f\xbf"sv, R"("\xe0\x9f\xbf")"sv},
    {"Overlong4", "\xf0\x8f\xbf\xbf"sv, R"("\xf0\x8f\xbf\xbf")"sv},
    {"Surrogate", "\xed\xa0\x80"sv, R"("\xed\xa0\x80")"sv},
    {"AboveLastCodePoint", "\xf4\x90\x80\x80"sv, R"("\xf4\x90\x80\x80")"sv},
    {"BadThirdByte", "\xe6\x98\x41"sv, R"("\xe6\x98A")"sv},
};

class QuoteTest : public testing::TestWithParam<QuoteCase> {};

TEST_P(QuoteTest, Quotes) {
  const QuoteCase& c = GetParam();
  EXPECT_EQ(QuoteForMessage(c.text), c.quoted);
}

INSTANTIATE_TEST_SUITE_P(Cases, QuoteTest, testing::ValuesIn(kQuoteCases),
                         [](const testing::TestParamInfo<QuoteCase>& info) {
                           // The row's name becomes part of the test's name, so it must be unique
                           // and hold no spaces or punctuation.
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace ccommit
