#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace ccommit {

// How WriteAll ended: every byte written, the system refused (`error` holds
// its errno value), or a write took no bytes without reporting an error.
struct WriteResult {
  enum class End { kAll, kFailed, kNothingTaken };
  End end = End::kAll;
  int error = 0;

  bool ok() const { return end == End::kAll; }
};

// Writes all of `data` to `fd`, looping over partial writes and EINTR.
WriteResult WriteAll(int fd, std::string_view data);

// One read(2) of at most `size` bytes, retried on EINTR. On a descriptor left
// in non-blocking mode it waits for input instead of failing with EAGAIN.
// Returns the byte count, 0 at end of input, or -1 with errno set.
ssize_t ReadSome(int fd, char* buffer, std::size_t size);

}  // namespace ccommit
