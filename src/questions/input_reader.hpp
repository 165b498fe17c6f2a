#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "base/output.hpp"

namespace ccommit {

// The one buffered reader over standard input, shared by every question.
// Whatever it has read beyond the current line stays buffered for the next
// one, so nothing typed ahead or piped in is lost between questions. Lines
// may be of any length. Before a read that may wait for input it flushes the
// output, so the prompt is on the screen before its answer is read.
class InputReader {
 public:
  static constexpr std::size_t kBufferSize = 4096;

  enum class LineEnd {
    kNewLine,     // the line ended with LF (included in the text)
    kEndOfInput,  // input ended first; the text is what came before it
    kReadFailed,  // reading failed first; the text is what came before it
  };
  struct Line {
    std::string text;
    LineEnd end = LineEnd::kNewLine;
  };

  InputReader(int fd, Output& output) : fd_(fd), output_(output) {}
  InputReader(const InputReader&) = delete;
  InputReader& operator=(const InputReader&) = delete;

  Line ReadLine();

  int fd() const { return fd_; }

 private:
  int fd_;
  Output& output_;
  std::array<char, kBufferSize> buffer_;
  std::size_t begin_ = 0;  // unread input is buffer_[begin_, end_)
  std::size_t end_ = 0;
};

}  // namespace ccommit
