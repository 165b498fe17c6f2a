// The command line: the input, split at NUL bytes, is the program name and
// the arguments after it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.hpp"
#include "cli/quote.hpp"
#include "fuzz_support.hpp"

namespace {

using ccommit::CommandLine;
using Outcome = CommandLine::Outcome;

constexpr std::string_view kBadSyntax = "bad flag syntax: ";
constexpr std::string_view kUndefined = "flag provided but not defined: -";
constexpr std::string_view kBadValue = "invalid boolean value ";

bool EndsOptions(std::string_view argument) {
  return argument.size() < 2 || argument[0] != '-' || argument == "--";
}

// What the parser must make of `arguments`, worked out afresh: the options
// are read up to the first argument that ends them, and the first one that
// is malformed, unknown, a request for help or given a bad value decides;
// otherwise the last setting of each option holds.
CommandLine ReferenceParse(const std::vector<std::string_view>& arguments) {
  CommandLine expected;
  for (std::string_view argument : arguments) {
    if (EndsOptions(argument)) break;
    std::string_view rest = argument.substr(argument.starts_with("--") ? 2 : 1);
    if (rest.empty() || rest[0] == '-' || rest[0] == '=') {
      expected.outcome = Outcome::kRejected;
      expected.message = std::string(kBadSyntax) + std::string(argument);
      return expected;
    }
    const std::size_t equals = rest.find('=');
    const std::string_view name = rest.substr(0, equals);
    bool* field = name == "S"        ? &expected.options.sign
                  : name == "amend"  ? &expected.options.amend
                  : name == "author" ? &expected.options.author
                                     : nullptr;
    if (field == nullptr) {
      if (name == "h" || name == "help") {
        expected.outcome = Outcome::kHelp;
      } else {
        expected.outcome = Outcome::kRejected;
        expected.message = std::string(kUndefined) + std::string(name);
      }
      return expected;
    }
    if (equals == std::string_view::npos) {
      *field = true;
      continue;
    }
    const std::string_view value = rest.substr(equals + 1);
    const std::string_view kTrue[] = {"1", "t", "T", "true", "True", "TRUE"};
    const std::string_view kFalse[] = {"0", "f", "F", "false", "False", "FALSE"};
    if (std::find(std::begin(kTrue), std::end(kTrue), value) != std::end(kTrue)) {
      *field = true;
    } else if (std::find(std::begin(kFalse), std::end(kFalse), value) != std::end(kFalse)) {
      *field = false;
    } else {
      expected.outcome = Outcome::kRejected;
      expected.message = std::string(kBadValue) + ccommit::QuoteForMessage(value) + " for -" +
                         std::string(name) + ": parse error";
      return expected;
    }
  }
  return expected;
}

bool SameResult(const CommandLine& a, const CommandLine& b) {
  if (a.outcome != b.outcome || a.message != b.message) return false;
  return a.outcome != Outcome::kRun ||
         (a.options.amend == b.options.amend && a.options.sign == b.options.sign &&
          a.options.author == b.options.author);
}

void CheckUsageListing(const std::string& program) {
  const std::string listing = ccommit::UsageListing(program);
  const std::string first_line = "Usage of " + program + ":\n";
  FUZZ_CHECK(listing.starts_with(first_line));
  if (program.find('\n') == std::string::npos) {
    FUZZ_CHECK(listing.ends_with('\n'));
    FUZZ_CHECK(std::count(listing.begin(), listing.end(), '\n') == 6);
  }
  // The options, in byte order of their names.
  const std::size_t sign = listing.find("\n  -S\t", first_line.size() - 1);
  const std::size_t amend = listing.find("\n  -amend\n", first_line.size() - 1);
  const std::size_t author = listing.find("\n  -author\n", first_line.size() - 1);
  FUZZ_CHECK(sign != std::string::npos && amend != std::string::npos &&
             author != std::string::npos);
  FUZZ_CHECK(sign < amend && amend < author);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> pieces = fuzz::SplitAtNul(data, size);
  CheckUsageListing(pieces[0]);

  const std::vector<std::string_view> arguments(pieces.begin() + 1, pieces.end());
  const CommandLine parsed = ccommit::ParseCommandLine(arguments);

  // A rejection says why in one of three ways; nothing else carries a message.
  if (parsed.outcome == Outcome::kRejected) {
    FUZZ_CHECK(parsed.message.starts_with(kBadSyntax) || parsed.message.starts_with(kUndefined) ||
               parsed.message.starts_with(kBadValue));
  } else {
    FUZZ_CHECK(parsed.message.empty());
  }
  // An unknown flag is named without its value.
  if (parsed.message.starts_with(kUndefined)) {
    const std::string_view name = std::string_view(parsed.message).substr(kUndefined.size());
    FUZZ_CHECK(!name.empty() && name.find('=') == std::string_view::npos);
  }
  // An unknown flag among the options never lets the run go on.
  for (std::string_view argument : arguments) {
    if (EndsOptions(argument)) break;
    std::string_view name = argument.substr(argument.starts_with("--") ? 2 : 1);
    name = name.substr(0, name.find('='));
    if (name != "S" && name != "amend" && name != "author") FUZZ_CHECK(parsed.outcome != Outcome::kRun);
  }

  FUZZ_CHECK(SameResult(parsed, ReferenceParse(arguments)));

  // Whatever follows a "--" is not read.
  std::vector<std::string_view> extended = arguments;
  extended.push_back("--");
  extended.insert(extended.end(), arguments.begin(), arguments.end());
  FUZZ_CHECK(SameResult(ccommit::ParseCommandLine(extended), parsed));

  // A leading "--" leaves every option off.
  std::vector<std::string_view> after_end = {"--"};
  after_end.insert(after_end.end(), arguments.begin(), arguments.end());
  FUZZ_CHECK(SameResult(ccommit::ParseCommandLine(after_end), CommandLine{}));
  return 0;
}
