#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <sys/types.h>

namespace ccommit {

// The editor's buffer over the terminal's input: bytes are read in, keys
// are decoded from the front and taken away, and what follows the end of
// an answer stays for the next one.
class KeyInput {
 public:
  static constexpr std::size_t kBufferSize = 4096;

  explicit KeyInput(int fd) : fd_(fd) {}
  KeyInput(const KeyInput&) = delete;
  KeyInput& operator=(const KeyInput&) = delete;

  int fd() const { return fd_; }
  // The bytes read but not taken yet.
  std::string_view Unread() const { return {buffer_.data() + begin_, end_ - begin_}; }
  // Takes the first `count` unread bytes.
  void Take(std::size_t count);
  // One read(2) after the unread bytes, which are moved to the front of the
  // buffer first. Not retried on EINTR: the caller may have signals to see
  // to. Returns the byte count, 0 at end of input, or -1 with errno.
  ssize_t ReadMore();

 private:
  int fd_;
  std::array<char, kBufferSize> buffer_;
  std::size_t begin_ = 0;  // unread input is buffer_[begin_, end_)
  std::size_t end_ = 0;
};

}  // namespace ccommit
