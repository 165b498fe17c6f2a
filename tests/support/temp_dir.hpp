#pragma once

#include <string>

namespace ccommit::testing_support {

// A fresh directory under $TMPDIR (or /tmp), removed with all it holds when
// the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  // Writes `content` to `name` inside the directory with `mode`.
  void WriteFile(const std::string& name, const std::string& content, int mode = 0644) const;
  // Names of the entries, sorted.
  std::string List() const;

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path);

// Reads `fd` to end of input, appending to `out`. Returns 0 or an errno value.
int ReadToEnd(int fd, std::string& out);

}  // namespace ccommit::testing_support
