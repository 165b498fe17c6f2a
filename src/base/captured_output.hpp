#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <sys/types.h>

namespace ccommit {

// Bytes read from a descriptor into one block of memory that grows in place
// (realloc), so that holding N bytes takes little more than N bytes. When
// the block cannot grow any more, what follows is still read, and dropped,
// so that the writer is never held up; complete() then says so.
class CapturedOutput {
 public:
  // `limit`: the most bytes kept, as if memory ran out there.
  explicit CapturedOutput(std::size_t limit = SIZE_MAX) : limit_(limit) {}

  std::string_view view() const { return {block_.get(), size_}; }
  // False when some bytes were dropped for want of memory.
  bool complete() const { return complete_; }

  // One read(2) of at most `most` bytes from `fd`. Returns what read(2)
  // returned, with errno set on -1; the bytes are kept or, past the limit
  // of memory, dropped.
  ssize_t ReadFrom(int fd, std::size_t most = SIZE_MAX);

 private:
  struct Free {
    void operator()(char* block) const { std::free(block); }
  };

  // Makes room for more bytes; false when the block cannot grow.
  bool Grow();

  std::unique_ptr<char, Free> block_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::size_t limit_;
  bool complete_ = true;
};

}  // namespace ccommit
