#pragma once

#include <span>
#include <string>
#include <string_view>

namespace ccommit {

// The options of one run. All are off unless given.
struct Options {
  bool amend = false;   // -amend: git amends the previous commit
  bool sign = false;    // -S: git signs the commit
  bool author = false;  // -author: show the developer screen instead
};

struct CommandLine {
  enum class Outcome {
    kRun,       // options parsed; go on with `options`
    kHelp,      // usage listing on standard error, exit status 0
    kRejected,  // `message` and the usage listing on standard error, exit status 2
  };
  Outcome outcome = Outcome::kRun;
  Options options;
  std::string message;  // the rejection, without its line end
};

// Parses the arguments that follow the program name. Options are read from
// the front; the first argument that is not an option ends them, and so does
// a "--", which is consumed. "-name" and "--name" mean the same, and a value
// is only ever given as "-name=value".
CommandLine ParseCommandLine(std::span<const std::string_view> arguments);

// The usage listing, with `program` (argv[0] as invoked) on its first line.
std::string UsageListing(std::string_view program);

}  // namespace ccommit
