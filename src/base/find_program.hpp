#pragma once

#include <string>

#include "base/error.hpp"

namespace ccommit {

// Finds `program` in the directories of `search_path` (the value of PATH, or
// null when it is unset). Entries are tried in order, an empty one standing
// for the current directory; the first candidate that exists, is not a
// directory and may be executed is the match. A match in an entry that is
// not an absolute path is refused, so that a git planted in the working
// tree is never run.
Expected<std::string> FindProgram(const std::string& program, const char* search_path);

}  // namespace ccommit
