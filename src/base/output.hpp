#pragma once

#include <string>
#include <string_view>

namespace ccommit {

// Everything the tool shows goes through one Output. It gathers text in
// memory and writes it out on Flush, which the reader calls before any read
// that may wait, the git runner before starting git, and the destructor at
// the end. Write failures are ignored: a closed or broken standard output
// must not stop the dialogue.
class Output {
 public:
  explicit Output(int fd) : fd_(fd) {}
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  ~Output() { Flush(); }

  void Write(std::string_view text) { pending_.append(text); }
  void Flush();

 private:
  int fd_;
  std::string pending_;
};

}  // namespace ccommit
