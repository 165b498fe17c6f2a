#include "base/output.hpp"

#include "base/fd_io.hpp"

namespace ccommit {

void Output::Write(std::string_view text) {
  if (!text.empty()) at_line_start_ = text.back() == '\n';
  if (text.size() < kWriteThrough) {
    pending_.append(text);
    return;
  }
  Flush();
  (void)WriteAll(fd_, text);
}

void Output::Flush() {
  if (pending_.empty()) return;
  (void)WriteAll(fd_, pending_);
  pending_.clear();
}

}  // namespace ccommit
