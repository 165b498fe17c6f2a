/*
 * Turns the arguments into option flags or into a help or rejected outcome, and composes the usage
 * text. Parser and listing walk the same table, so a new row serves both. Parsing runs left to
 * right and returns at the first help request or fault, leaving later arguments unread.
 */
#include "cli/command_line.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "cli/quote.hpp"

namespace ccommit {
namespace {

// Ties a name to the Options member it sets, through a pointer to member, so the parser needs no
// branch for each option.
struct OptionSpec {
  std::string_view name;
  std::string_view usage;
  bool Options::*field;
};

// Listed in byte order of the names, the order of the usage listing.
constexpr std::array<OptionSpec, 3> kOptionSpecs = {{
    {"S", "对commit进行签名", &Options::sign},
    {"amend", "覆盖上次提交信息", &Options::amend},
    {"author", "关于本软件开发者", &Options::author},
}};

std::optional<bool> ParseBool(std::string_view value) {
  constexpr std::array<std::string_view, 6> kTrue = {"1", "t", "T", "true", "True", "TRUE"};
  constexpr std::array<std::string_view, 6> kFalse = {"0", "f", "F", "false", "False", "FALSE"};
  if (std::find(kTrue.begin(), kTrue.end(), value) != kTrue.end()) return true;
  if (std::find(kFalse.begin(), kFalse.end(), value) != kFalse.end()) return false;
  return std::nullopt;
}

CommandLine Reject(std::string message) {
  CommandLine result;
  result.outcome = CommandLine::Outcome::kRejected;
  result.message = std::move(message);
  return result;
}

}  // namespace

CommandLine ParseCommandLine(std::span<const std::string_view> arguments) {
  CommandLine result;
  for (std::string_view argument : arguments) {
    if (argument.size() < 2 || argument[0] != '-') break;
    if (argument == "--") break;
    // "-amend" and "--amend" both leave "amend"; "---amend" leaves "-amend", which the next check
    // rejects.
    std::string_view rest = argument.substr(argument[1] == '-' ? 2 : 1);
    if (rest.empty() || rest[0] == '-' || rest[0] == '=')
      return Reject("bad flag syntax: " + std::string(argument));

    std::string_view name = rest;
    std::optional<std::string_view> value;
    // Only the first '=' splits: "-S=a=b" has the value "a=b". "-S=" has an empty value, not an
    // absent one, so ParseBool refuses it.
    if (std::size_t equals = rest.find('='); equals != std::string_view::npos) {
      name = rest.substr(0, equals);
      value = rest.substr(equals + 1);
    }

    auto spec = std::find_if(kOptionSpecs.begin(), kOptionSpecs.end(),
                             [&](const OptionSpec& s) { return s.name == name; });
    if (spec == kOptionSpecs.end()) {
      // Asked only after the table, so a row named "help" or "h" would win. A value is ignored:
      // "-help=0" still asks for help.
      if (name == "help" || name == "h") {
        result.outcome = CommandLine::Outcome::kHelp;
        return result;
      }
      return Reject("flag provided but not defined: -" + std::string(name));
    }
    // A bare option means true. When one is repeated the last wins, so "-S -S=false" leaves
    // signing off.
    std::optional<bool> on = value ? ParseBool(*value) : true;
    if (!on)
      return Reject("invalid boolean value " + QuoteForMessage(*value) + " for -" +
                    std::string(name) + ": parse error");
    result.options.*(spec->field) = *on;
  }
  return result;
}

std::string UsageListing(std::string_view program) {
  std::string listing = "Usage of ";
  listing.append(program).append(":\n");
  for (const OptionSpec& spec : kOptionSpecs) {
    listing.append("  -").append(spec.name);
    listing.append(spec.name.size() == 1 ? "\t" : "\n    \t");
    listing.append(spec.usage).append("\n");
  }
  return listing;
}

}  // namespace ccommit
