/*
 * Looks a program up along a colon-separated path; the first executable candidate ends the search,
 * as the result or, if its entry is not absolute, as an error.
 */
#include "base/find_program.hpp"

#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace ccommit {
namespace {

bool IsExecutableFile(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return false;
  // AT_EACCESS asks with the effective user and group, as exec does.
  return ::faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0;
}

}  // namespace

Expected<std::string> FindProgram(const std::string& program, const char* search_path) {
  std::string_view entries = search_path ? search_path : "";
  for (std::size_t start = 0; !entries.empty();) {
    std::size_t colon = entries.find(':', start);
    // With "/bin:", the second round has start 5, the size, so substr gives an empty entry: the
    // current directory.
    std::string_view entry = entries.substr(start, colon - start);

    std::string candidate = entry.empty() ? program : std::string(entry);
    if (!entry.empty()) {
      if (!candidate.ends_with('/')) candidate += '/';
      candidate += program;
    }
    if (IsExecutableFile(candidate)) {
      // Later entries are not tried, even if one holds the program.
      if (!entry.starts_with('/'))
        return Error{"exec: \"" + program +
                     "\": cannot run executable found relative to current directory"};
      return candidate;
    }
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  return Error{"exec: \"" + program + "\": executable file not found in $PATH"};
}

}  // namespace ccommit
