/*
 * Makes the commit in two stages: RunGit prepares the message file, finds git and captures its
 * run, then GitCommit turns the result into shown text and an exit code. A step that fails before
 * git starts returns its error at once.
 */
#include "commit/git_commit.hpp"

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "base/child_process.hpp"
#include "base/find_program.hpp"
#include "commit/message_file.hpp"
#include "text/white_space.hpp"

namespace ccommit {
namespace {

constexpr std::string_view kOutputTooLarge = "the rest of git's output was too large to show\n";

// Writes the message to its file and runs git on it; the file is gone again
// when this returns, as soon as git has ended.
Expected<ProcessEnd> RunGit(std::string_view message, bool amend, bool sign, Output& out) {
  std::random_device random_device;
  // Holds the device by reference, so the device must outlive the Create call, which draws a new
  // number for each file name it tries.
  auto random = [&random_device] { return static_cast<std::uint32_t>(random_device()); };
  Expected<MessageFile> file = MessageFile::Create(TemporaryDirectory(), random);
  if (!file) return file.error();
  if (std::optional<Error> error = file->Write(message)) return *error;

  Expected<std::string> git = FindProgram("git", std::getenv("PATH"));
  if (!git) return git.error();

  std::vector<std::string> arguments = {"git", "commit"};
  if (amend) arguments.push_back("--amend");
  if (sign) arguments.push_back("-S");
  arguments.push_back("-F");
  arguments.push_back(file->path());

  out.Flush();
  IgnoreInterrupts while_git_runs;
  return RunCapturingOutput(*git, arguments);
}

}  // namespace

Expected<int> GitCommit(std::string_view message, bool amend, bool sign, Output& out) {
  Expected<ProcessEnd> end = RunGit(message, amend, sign, out);
  if (!end) return end.error();
  if (end->signaled) return Error{DescribeSignalEnd(end->code, end->core_dumped)};

  // Trimming first and adding one line end means that git output of nothing but white space still
  // shows as an empty line.
  out.Write(TrimWhiteSpace(end->output.view()));
  out.Write("\n");
  if (!end->output.complete()) out.Write(kOutputTooLarge);
  out.Flush();
  // A non-zero exit is a value here, not an Error, as git's own output has already been shown.
  return end->code;
}

}  // namespace ccommit
