#pragma once

#include <string>

#include "commit/commit_parts.hpp"

namespace ccommit {

// Composes the commit message: "type(scope): subject", an empty line, then
// each present part in order (the body, "BREAKING CHANGE: " and the note,
// each followed by an empty line; last "Closes fix " and the closed issues,
// with no line end after them). Answers are copied byte for byte.
std::string GenerateCommit(const CommitParts& parts);

}  // namespace ccommit
