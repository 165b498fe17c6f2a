#include "base/output.hpp"

#include "base/fd_io.hpp"

namespace ccommit {

void Output::Flush() {
  if (pending_.empty()) return;
  (void)WriteAll(fd_, pending_);
  pending_.clear();
}

}  // namespace ccommit
