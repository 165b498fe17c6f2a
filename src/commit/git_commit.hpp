#pragma once

#include <string_view>

#include "base/error.hpp"
#include "base/output.hpp"

namespace ccommit {

// Commits with `message`: writes it to a private temporary file, runs
// "git commit [--amend] [-S] -F <file>" from PATH, shows git's output
// (trimmed, on one line end) once git has exited, and removes the file on
// every way out. Returns git's exit code, or the error that kept git from
// running to its end; in that case nothing of git's output is shown.
Expected<int> GitCommit(std::string_view message, bool amend, bool sign, Output& out);

}  // namespace ccommit
