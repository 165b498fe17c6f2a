#include "cli/run.hpp"

#include <csignal>
#include <exception>
#include <new>
#include <fcntl.h>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "base/fd_io.hpp"
#include "base/output.hpp"
#include "base/signals.hpp"
#include "cli/author.hpp"
#include "cli/command_line.hpp"
#include "commit/commit_parts.hpp"
#include "commit/generate_commit.hpp"
#include "commit/git_commit.hpp"
#include "questions/answer_reader.hpp"
#include "questions/questionnaire.hpp"

namespace ccommit {
namespace {

// A closed standard descriptor is reopened on /dev/null, so that no file or
// pipe the tool opens can take its number, and output to a closed standard
// output is dropped quietly. A broken pipe on output must not end the tool
// either: writes then fail and are ignored.
void PrepareProcess() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1) ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
  }
  std::signal(SIGPIPE, SIG_IGN);
}

int ReportError(Output& out, const Error& error) {
  out.Write(error.text);
  out.Write("\n");
  return 1;
}

// The dialogue's answers, or the error that ended it. The answers' source
// (the terminal, in editing settings) is closed before this returns.
Expected<CommitParts> AskForParts(Output& out) {
  std::unique_ptr<AnswerReader> answers = AnswerReader::ForStandardStreams(out);
  Questionnaire questions(*answers, out);
  CommitParts parts;
  Expected<const CommitType*> type = questions.InputType();
  if (!type) return type.error();
  parts.Type = *type;
  Expected<std::string> scope = questions.InputScope();
  if (!scope) return scope.error();
  parts.Scope = std::move(*scope);
  Expected<std::string> subject = questions.InputSubject();
  if (!subject) return subject.error();
  parts.Subject = std::move(*subject);
  parts.Body = questions.InputBody();
  parts.BreakingChange = questions.InputBreakingChange();
  parts.Closes = questions.InputCloses();
  if (questions.InputLost()) return Error{std::string(kInputEndedText)};
  return parts;
}

int AskAndCommit(const Options& options, Output& out) {
  Expected<CommitParts> parts = AskForParts(out);
  if (!parts) return ReportError(out, parts.error());
  Expected<int> git_exit = GitCommit(GenerateCommit(*parts), options.amend, options.sign, out);
  if (!git_exit) return ReportError(out, git_exit.error());
  return *git_exit == 0 ? 0 : 1;
}

int RunWith(int argc, char** argv, Output& out) {
  std::string_view program = argc > 0 && argv[0] ? argv[0] : "ccommit";
  std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  CommandLine command_line = ParseCommandLine(arguments);
  switch (command_line.outcome) {
    case CommandLine::Outcome::kHelp:
      (void)WriteAll(STDERR_FILENO, UsageListing(program));
      return 0;
    case CommandLine::Outcome::kRejected:
      (void)WriteAll(STDERR_FILENO, command_line.message + "\n" + UsageListing(program));
      return 2;
    case CommandLine::Outcome::kRun:
      break;
  }
  if (command_line.options.author) {
    Author(out);
    return 0;
  }
  return AskAndCommit(command_line.options, out);
}

// The one line of a failure that came as an exception, on a line of its own
// (it may cut a prompt short); written without taking more memory, which
// may be what ran out.
int ReportFailure(Output& out, const char* text) {
  out.Flush();
  if (!out.AtLineStart()) (void)WriteAll(STDOUT_FILENO, "\n");
  (void)WriteAll(STDOUT_FILENO, text);
  (void)WriteAll(STDOUT_FILENO, "\n");
  return 1;
}

}  // namespace

int Run(int argc, char** argv) {
  NoteSignalsIgnoredAtStart();  // before the tool changes any
  PrepareProcess();
  Output out(STDOUT_FILENO);
  // Resources clean up as the exception passes (the message file is
  // removed); then the failure is reported like any error.
  try {
    return RunWith(argc, argv, out);
  } catch (const std::bad_alloc&) {
    return ReportFailure(out, "out of memory");
  } catch (const std::exception& failure) {
    return ReportFailure(out, failure.what());
  }
}

}  // namespace ccommit
