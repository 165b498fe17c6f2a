#include "base/output.hpp"

#include "base/fd_io.hpp"

namespace ccommit {

void Output::Write(std::string_view text) {
  if (text.empty()) return;
  at_line_start_ = text.back() == '\n';
  const std::size_t line_end = text.rfind('\n');
  if (text.size() < kWriteThrough) {
    if (line_end != std::string_view::npos) own_row_start_ = pending_.size() + line_end + 1;
    pending_.append(text);
    return;
  }
  Flush();
  (void)WriteAll(fd_, text);
  own_row_start_ = at_line_start_ ? 0 : kNoRow;
}

void Output::Flush() {
  if (pending_.empty()) return;
  (void)WriteAll(fd_, pending_);
  own_row_start_ = own_row_start_ == pending_.size() ? 0 : kNoRow;
  pending_.clear();
}

bool Output::InsertAtOwnRowStart(std::string_view text) {
  if (own_row_start_ == kNoRow) return false;
  pending_.insert(own_row_start_, text);
  own_row_start_ += text.size();
  return true;
}

}  // namespace ccommit
