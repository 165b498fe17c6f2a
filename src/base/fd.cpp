#include "base/fd.hpp"

#include <cerrno>
#include <unistd.h>

namespace ccommit {

Fd& Fd::operator=(Fd&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.release();
  }
  return *this;
}

int Fd::close() {
  if (fd_ < 0) return 0;
  // Not retried on EINTR: the descriptor is released by the first call,
  // and a retry could close a descriptor opened meanwhile.
  int result = ::close(release());
  return result == 0 ? 0 : errno;
}

}  // namespace ccommit
