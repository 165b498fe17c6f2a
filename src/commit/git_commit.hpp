#pragma once

#include <string_view>

#include "base/error.hpp"
#include "base/output.hpp"

namespace ccommit {

// Commits with `message`: writes it to a private temporary file, runs
// "git commit [--amend] [-S] -F <file>" from PATH, removes the file as soon
// as git has ended (and on every other way out), then shows git's output,
// trimmed, on one line end, and a line saying so when there was more of it
// than memory could hold. Returns git's exit code, or the error that kept
// git from running to its end; in that case nothing of git's output is
// shown.
Expected<int> GitCommit(std::string_view message, bool amend, bool sign, Output& out);

}  // namespace ccommit
