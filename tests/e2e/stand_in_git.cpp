/*
 * Puts a shell script named git first on PATH and reads back what it recorded when the tool ran
 * it. The constructor writes the script, Spec points it at the log directory through
 * STAND_IN_GIT_LOG, and the accessors read the files it left there, so a run has to come before
 * them.
 */
#include "e2e/stand_in_git.hpp"

#include <sys/stat.h>
#include <unistd.h>

namespace ccommit::e2e {
namespace {

// The args file is created first, so its presence marks a run. The ready file comes after all the
// records, so a test that waits for it can read them while the script still sleeps. The output and
// error variables serve as printf formats: a \n in them becomes a line end.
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
echo $$ > "$log/pid"
[ -r /proc/$$/status ] && grep '^SigIgn:' /proc/$$/status > "$log/sigign"
[ -n "$STAND_IN_GIT_READY" ] && : > "$STAND_IN_GIT_READY"
[ -n "$STAND_IN_GIT_SLEEP" ] && sleep "$STAND_IN_GIT_SLEEP"
[ -n "$STAND_IN_GIT_KILL" ] && kill -s "$STAND_IN_GIT_KILL" $$
[ -n "$STAND_IN_GIT_BULK" ] && head -c "$STAND_IN_GIT_BULK" /dev/zero | tr '\0' x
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

// Only args goes, the file GitRan looks for; the other records stay until a later run overwrites
// them.
void StandInGitTest::ForgetGitRun() const { ::unlink((log_ / "args").c_str()); }

// Each line end closes one argument: "-F\nmsg\n" gives "-F" and "msg". An empty argument is kept,
// and one that contains a line end comes back split.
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

pid_t StandInGitTest::GitPid() const {
  return static_cast<pid_t>(std::stol(testing_support::ReadFile(log_ / "pid")));
}

std::optional<unsigned long long> StandInGitTest::GitIgnoredSignals() const {
  struct stat info;
  if (::stat((log_ / "sigign").c_str(), &info) != 0) return std::nullopt;
  std::string line = testing_support::ReadFile(log_ / "sigign");  // "SigIgn:\t0000000000000001"
  // stoull skips the tab after the colon. Signal n is bit n - 1, so mask 1 is signal 1 and mask 6
  // is signals 2 and 3.
  return std::stoull(line.substr(line.find(':') + 1), nullptr, 16);
}

}  // namespace ccommit::e2e
