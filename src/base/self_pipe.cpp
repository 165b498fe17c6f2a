/*
 * Makes, fills and empties the pipe; several Notify calls before one Drain merge into a single
 * wake-up.
 */
#include "base/self_pipe.hpp"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace ccommit {

int SelfPipe::Open() {
  int fds[2];
  if (::pipe(fds) != 0) return errno;
  read_ = Fd(fds[0]);
  write_ = Fd(fds[1]);
  for (int fd : fds) {
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
  return 0;
}

void SelfPipe::Notify(int write_fd) {
  if (write_fd < 0) return;
  const int saved_errno = errno;
  const char byte = 0;
  (void)!::write(write_fd, &byte, 1);
  errno = saved_errno;
}

void SelfPipe::Drain() const {
  char drained[64];
  // Ends when read fails with EAGAIN on the empty pipe; without the O_NONBLOCK set in Open it
  // would wait here.
  while (::read(read_.get(), drained, sizeof drained) > 0) {
  }
}

}  // namespace ccommit
