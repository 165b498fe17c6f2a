#include "base/captured_output.hpp"

#include <algorithm>
#include <unistd.h>

namespace ccommit {
namespace {

constexpr std::size_t kChunk = 64 * 1024;

}  // namespace

bool CapturedOutput::Grow() {
  if (capacity_ >= limit_) return false;
  std::size_t room = std::max(kChunk, std::min(capacity_, SIZE_MAX - capacity_));
  // Doubling first; when that much is not to be had, one chunk more.
  for (std::size_t more : {room, kChunk}) {
    std::size_t capacity = capacity_ + std::min(more, limit_ - capacity_);
    if (char* grown = static_cast<char*>(std::realloc(block_.get(), capacity))) {
      (void)block_.release();  // realloc has taken it over
      block_.reset(grown);
      capacity_ = capacity;
      return true;
    }
  }
  return false;
}

ssize_t CapturedOutput::ReadFrom(int fd, std::size_t most) {
  if (complete_ && size_ == capacity_ && !Grow()) complete_ = false;
  if (!complete_) {
    char dropped[kChunk];
    return ::read(fd, dropped, std::min(most, sizeof dropped));
  }
  ssize_t got = ::read(fd, block_.get() + size_, std::min(most, capacity_ - size_));
  if (got > 0) size_ += static_cast<std::size_t>(got);
  return got;
}

}  // namespace ccommit
