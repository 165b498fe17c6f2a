#include "base/output.hpp"

#include "base/fd_io.hpp"

namespace ccommit {

void Output::Write(std::string_view text) {
  if (text.empty()) return;
  at_line_start_ = text.back() == '\n';
  if (text.size() < kWriteThrough) {
    pending_.append(text);
    return;
  }
  Flush();
  (void)WriteAll(fd_, text);
  pending_starts_own_row_ = at_line_start_;
}

void Output::Flush() {
  if (pending_.empty()) return;
  (void)WriteAll(fd_, pending_);
  pending_starts_own_row_ = at_line_start_;
  pending_.clear();
}

bool Output::InsertAtOwnRowStart(std::string_view text) {
  // The row's start is looked for here, once, rather than at every write:
  // writes through a pipe never ask.
  const std::size_t line_end = pending_.rfind('\n');
  if (line_end == std::string::npos && !pending_starts_own_row_) return false;
  pending_.insert(line_end == std::string::npos ? 0 : line_end + 1, text);
  return true;
}

}  // namespace ccommit
