#pragma once

#include <cstddef>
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

  // A text of kWriteThrough bytes or more is not copied: what is pending
  // goes out, then the text itself.
  void Write(std::string_view text);
  // Whether nothing has been written yet or the last text ended a line.
  bool AtLineStart() const { return at_line_start_; }
  // Puts `text` before what is pending of the current row, when that row
  // was begun by a line end written here (so the row holds nothing of
  // anyone else's) and none of it has been flushed yet. Whether it did.
  // `text` holds no line end.
  bool InsertAtOwnRowStart(std::string_view text);
  void Flush();

 private:
  static constexpr std::size_t kWriteThrough = 64 * 1024;

  int fd_;
  std::string pending_;
  bool at_line_start_ = true;
  // The text pending begins a row of ours: what was sent before it ended
  // with a line end written here.
  bool pending_starts_own_row_ = false;
};

}  // namespace ccommit
