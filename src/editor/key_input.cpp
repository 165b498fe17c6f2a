#include "editor/key_input.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/ioctl.h>
#include <unistd.h>

#include "editor/key_decoder.hpp"

namespace ccommit {

void KeyInput::Take(std::size_t count) {
  begin_ += std::min(count, end_ - begin_);
  if (begin_ == end_) begin_ = end_ = 0;
}

namespace {

// The bytes waiting to be read on `fd`, 0 when it cannot tell.
std::size_t BytesWaiting(int fd) {
#ifdef FIONREAD
  int count = 0;
  if (::ioctl(fd, FIONREAD, &count) == 0 && count > 0) return static_cast<std::size_t>(count);
#else
  (void)fd;
#endif
  return 0;
}

}  // namespace

ssize_t KeyInput::ReadMore(bool run) {
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (end_ == buffer_.size()) {
    errno = ENOBUFS;
    return -1;
  }
  const ssize_t got = ::read(fd_, buffer_.data() + end_, 1);
  if (got <= 0) return got;
  ++end_;
  if (!run) return got;
  std::size_t waiting = BytesWaiting(fd_);
  std::size_t count = 1;
  // Bytes counted as waiting are there: these reads never wait.
  while (waiting > 0 && end_ < buffer_.size() &&
         !IsControlByte(static_cast<unsigned char>(buffer_[end_ - 1]))) {
    if (::read(fd_, buffer_.data() + end_, 1) != 1) break;
    ++end_;
    ++count;
    --waiting;
  }
  return static_cast<ssize_t>(count);
}

}  // namespace ccommit
