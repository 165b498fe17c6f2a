#pragma once

#include <optional>
#include <string>

#include "questions/commit_types.hpp"

namespace ccommit {

// The answers of one run. Type refers to the catalogue's own entry. Scope and
// Subject are never empty once the questions are answered; an optional part
// is either a non-empty text or absent.
struct CommitParts {
  const CommitType* Type = nullptr;
  std::string Scope;
  std::string Subject;
  std::optional<std::string> Body;
  std::optional<std::string> BreakingChange;
  std::optional<std::string> Closes;
};

}  // namespace ccommit
