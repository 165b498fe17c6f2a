/*
 * Write and read loops that hide interrupted calls and non-blocking descriptors from the caller:
 * when the descriptor is not ready, both wait in poll(2) without a time limit and then try again.
 */
#include "base/fd_io.hpp"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace ccommit {

WriteResult WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        pollfd waiter{fd, POLLOUT, 0};
        if (::poll(&waiter, 1, -1) >= 0 || errno == EINTR) continue;
      }
      // errno is poll's when the wait failed, otherwise write's.
      return {WriteResult::End::kFailed, errno};
    }
    // Trying again here could loop for ever, since data would not shrink.
    if (written == 0) return {WriteResult::End::kNothingTaken, 0};
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

ssize_t ReadSome(int fd, char* buffer, std::size_t size) {
  for (;;) {
    ssize_t got = ::read(fd, buffer, size);
    if (got >= 0) return got;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd waiter{fd, POLLIN, 0};
      if (::poll(&waiter, 1, -1) >= 0 || errno == EINTR) continue;
    }
    return -1;
  }
}

}  // namespace ccommit
