/*
 * Makes a directory of its own for a test and reads and writes files through descriptors. Setting
 * up, writing and opening throw when they fail, while ReadToEnd hands back an errno value and the
 * destructor drops errors.
 */
#include "support/temp_dir.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "base/fd.hpp"
#include "base/fd_io.hpp"

namespace ccommit::testing_support {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. mkdtemp writes the chosen name over the X's in place, so the
  // pattern is a string of our own and becomes the path afterwards.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/ccommit-test-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // With an error code given, a failed removal is not thrown out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void TempDir::WriteFile(const std::string& name, const std::string& content, int mode) const {
  std::string path = *this / name;
  // Created with 0600 and given `mode` only after the writing: fchmod is not narrowed by the
  // umask, and it also sets the mode of a file that was there before.
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
  if (!fd || !WriteAll(fd.get(), content).ok()) throw std::runtime_error("cannot write " + path);
  ::fchmod(fd.get(), static_cast<mode_t>(mode));
}

std::string TempDir::List() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : " ") + name;
  return list;
}

int ReadToEnd(int fd, std::string& out) {
  char chunk[65536];
  for (;;) {
    ssize_t got = ReadSome(fd, chunk, sizeof chunk);
    // What was read before the failure stays in `out`.
    if (got < 0) return errno;
    if (got == 0) return 0;
    out.append(chunk, static_cast<std::size_t>(got));
  }
}

std::string ReadFile(const std::string& path) {
  std::string content;
  Fd fd(::open(path.c_str(), O_RDONLY));
  if (!fd) throw std::runtime_error("cannot open " + path);
  ReadToEnd(fd.get(), content);
  return content;
}

}  // namespace ccommit::testing_support
