#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <sys/types.h>

namespace ccommit {

// The editor's buffer over the terminal's input: bytes are read in, keys
// are decoded from the front and taken away, and what follows the end of
// an answer stays for the next one.
//
// It never reads past what the editor may not use: a byte at a time (a tty
// cannot give back what was read from it), and after a control byte (which
// may end the last answer: an Enter, the end-of-file key) nothing more until
// the editor has taken it. So whatever is typed after the last answer stays
// in the terminal for whoever reads it next, as in canonical mode. A run of
// text already waiting in the terminal (a paste) is still read in at once,
// up to the next control byte, and handed on whole.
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
  // Reads one byte after the unread ones, which are moved to the front of
  // the buffer first, and then, if `run` and that byte is not a control
  // byte, the bytes already waiting in the terminal up to and with the next
  // control byte. The first read may wait; it is not retried on EINTR: the
  // caller may have signals to see to. Returns the byte count, 0 at end of
  // input, or -1 with errno.
  ssize_t ReadMore(bool run = true);

 private:
  int fd_;
  std::array<char, kBufferSize> buffer_;
  std::size_t begin_ = 0;  // unread input is buffer_[begin_, end_)
  std::size_t end_ = 0;
};

}  // namespace ccommit
