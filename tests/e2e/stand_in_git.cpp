#include "e2e/stand_in_git.hpp"

#include <sys/stat.h>
#include <unistd.h>

namespace ccommit::e2e {
namespace {

constexpr char kStandInGit[] = R"(#!/bin/sh
log="$STAND_IN_GIT_LOG"
: > "$log/args"
file=
previous=
for argument in "$@"; do
  printf '%s\n' "$argument" >> "$log/args"
  [ "$previous" = "-F" ] && file=$argument
  previous=$argument
done
printf '%s' "$file" > "$log/file"
cat "$file" > "$log/message"
(stat -c %a "$file" 2>/dev/null || stat -f %Lp "$file") > "$log/mode"
cat > "$log/stdin"
[ -n "$STAND_IN_GIT_READY" ] && : > "$STAND_IN_GIT_READY"
[ -n "$STAND_IN_GIT_SLEEP" ] && sleep "$STAND_IN_GIT_SLEEP"
[ -n "$STAND_IN_GIT_KILL" ] && kill -s "$STAND_IN_GIT_KILL" $$
printf "$STAND_IN_GIT_OUTPUT"
printf "$STAND_IN_GIT_ERROR" >&2
exit "${STAND_IN_GIT_EXIT:-0}"
)";

std::string TrimLine(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace

StandInGitTest::StandInGitTest() {
  bin_.WriteFile("git", kStandInGit, 0755);
  path_ = bin_.path() + ":/usr/bin:/bin";
}

RunSpec StandInGitTest::Spec(std::string input) const {
  RunSpec spec;
  spec.input = std::move(input);
  spec.environment = {
      {"PATH", path_},
      {"TMPDIR", tmp_.path()},
      {"STAND_IN_GIT_LOG", log_.path()},
  };
  return spec;
}

bool StandInGitTest::GitRan() const {
  struct stat info;
  return ::stat((log_ / "args").c_str(), &info) == 0;
}

void StandInGitTest::ForgetGitRun() const { ::unlink((log_ / "args").c_str()); }

std::vector<std::string> StandInGitTest::GitArguments() const {
  std::vector<std::string> arguments;
  std::string all = testing_support::ReadFile(log_ / "args");
  for (std::size_t start = 0, end; (end = all.find('\n', start)) != std::string::npos;
       start = end + 1)
    arguments.push_back(all.substr(start, end - start));
  return arguments;
}

std::string StandInGitTest::MessageFileName() const {
  return testing_support::ReadFile(log_ / "file");
}
std::string StandInGitTest::MessageFileMode() const {
  return TrimLine(testing_support::ReadFile(log_ / "mode"));
}
std::string StandInGitTest::Message() const { return testing_support::ReadFile(log_ / "message"); }
std::string StandInGitTest::GitInput() const { return testing_support::ReadFile(log_ / "stdin"); }

}  // namespace ccommit::e2e
