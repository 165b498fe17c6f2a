/*
 * Checks how ParseCommandLine turns arguments into an outcome, three on/off options and a message,
 * and how UsageListing presents the options. A table of cases drives one parameterized test, which
 * compares the parts that matter for the outcome. The cases expect a scan from left to right that
 * a help request, a rejection or a non-option argument ends.
 */
#include "cli/command_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/expected_texts.hpp"

namespace ccommit {
namespace {

using Outcome = CommandLine::Outcome;

// The flags stand in the order amend, sign, author, so the row for -S alone ends in false, true.
// What a row leaves out is expected to be off, and the message empty.
struct ParseCase {
  const char* label;
  // The views point into string literals, which live as long as the program, so the table may hold
  // them.
  std::vector<std::string_view> arguments;
  Outcome outcome;
  bool amend = false;
  bool sign = false;
  bool author = false;
  std::string message = "";
};

class ParseCommandLineTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseCommandLineTest, GivesOutcomeOptionsAndMessage) {
  const ParseCase& c = GetParam();
  CommandLine parsed = ParseCommandLine(c.arguments);
  EXPECT_EQ(parsed.outcome, c.outcome);
  EXPECT_EQ(parsed.message, c.message);
  // Options count only for a run. For "-amend" and then "-h" the case expects help and doesn't
  // look at amend, while the message is compared for every outcome.
  if (c.outcome == Outcome::kRun) {
    EXPECT_EQ(parsed.options.amend, c.amend);
    EXPECT_EQ(parsed.options.sign, c.sign);
    EXPECT_EQ(parsed.options.author, c.author);
  }
}

// A value must be joined by "=": in "-amend", "false" the second argument is a non-option that
// ends the scan, and amend stays on. Messages about a value or an unknown option name it with one
// hyphen, so --foo=1 gives -foo, but bad syntax is repeated as typed. In value_quoted the quote
// and backslash gain a backslash, the bytes 0x01 and 0xff are written as hex escapes, and the
// valid UTF-8 character stays as it is.
const ParseCase kParseCases[] = {
    {"none", {}, Outcome::kRun},
    {"sign", {"-S"}, Outcome::kRun, false, true},
    {"amend", {"-amend"}, Outcome::kRun, true},
    {"double_hyphen", {"--amend"}, Outcome::kRun, true},
    {"all", {"-author", "-amend", "-S"}, Outcome::kRun, true, true, true},
    {"value_false", {"-amend=false"}, Outcome::kRun},
    {"value_zero", {"-amend=0"}, Outcome::kRun},
    {"later_wins_on", {"-amend=false", "-amend"}, Outcome::kRun, true},
    {"later_wins_off", {"-amend", "-amend=F"}, Outcome::kRun},
    {"each_true_spelling", {"-S=1", "-amend=t", "-author=T"}, Outcome::kRun, true, true, true},
    {"more_true_spellings", {"-S=true", "-amend=True", "-author=TRUE"}, Outcome::kRun, true, true, true},
    {"false_spellings", {"-S", "-S=f", "-amend", "-amend=False", "-author", "-author=FALSE"},
     Outcome::kRun},
    {"value_not_from_next", {"-amend", "false"}, Outcome::kRun, true},
    {"non_option_stops", {"msg", "-amend"}, Outcome::kRun},
    {"double_dash_stops", {"--", "-author"}, Outcome::kRun},
    {"lone_hyphen_stops", {"-", "-amend"}, Outcome::kRun},
    {"empty_stops", {"", "-amend"}, Outcome::kRun},
    {"author_off", {"-author=0"}, Outcome::kRun},
    {"help_short", {"-h"}, Outcome::kHelp},
    {"help_long", {"--help"}, Outcome::kHelp},
    {"help_with_value", {"-help=0"}, Outcome::kHelp},
    {"help_after_option", {"-amend", "-h"}, Outcome::kHelp},
    {"help_never_after_stop", {"x", "-h"}, Outcome::kRun},
    {"bad_value", {"-amend=yes"}, Outcome::kRejected, false, false, false,
     "invalid boolean value \"yes\" for -amend: parse error"},
    {"empty_value", {"-S="}, Outcome::kRejected, false, false, false,
     "invalid boolean value \"\" for -S: parse error"},
    {"value_quoted", {"--author=\"a\\\x01\xff是"}, Outcome::kRejected, false, false, false,
     "invalid boolean value \"\\\"a\\\\\\x01\\xff是\" for -author: parse error"},
    {"lower_s", {"-s"}, Outcome::kRejected, false, false, false,
     "flag provided but not defined: -s"},
    {"unknown_with_value", {"--foo=1"}, Outcome::kRejected, false, false, false,
     "flag provided but not defined: -foo"},
    {"unknown_before_help", {"-x", "-h"}, Outcome::kRejected, false, false, false,
     "flag provided but not defined: -x"},
    {"first_rejection_wins", {"-amend=no", "-x"}, Outcome::kRejected, false, false, false,
     "invalid boolean value \"no\" for -amend: parse error"},
    {"triple_hyphen", {"---amend"}, Outcome::kRejected, false, false, false,
     "bad flag syntax: ---amend"},
    {"equals_first", {"-=1"}, Outcome::kRejected, false, false, false, "bad flag syntax: -=1"},
    {"double_equals_first", {"--=x"}, Outcome::kRejected, false, false, false,
     "bad flag syntax: --=x"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ParseCommandLineTest, testing::ValuesIn(kParseCases),
                         [](const testing::TestParamInfo<ParseCase>& info) {
                           // The label becomes part of the test's name, so it must be unique in
                           // the table and hold just letters, digits and underscores.
                           return std::string(info.param.label);
                         });

TEST(UsageListingTest, NamesTheProgramAsInvokedAndListsOptionsInByteOrder) {
  EXPECT_EQ(UsageListing("./bin/ccommit"), testing_support::UsageListingOf("./bin/ccommit"));
}

}  // namespace
}  // namespace ccommit
