#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace ccommit {

// Outcome of WriteAll: 0 when every byte was written, an errno value when the
// system refused, or kWroteNothing when a write took no bytes without an error.
inline constexpr int kWroteNothing = -1;

// Writes all of `data` to `fd`, looping over partial writes and EINTR.
int WriteAll(int fd, std::string_view data);

// One read(2) of at most `size` bytes, retried on EINTR. On a descriptor left
// in non-blocking mode it waits for input instead of failing with EAGAIN.
// Returns the byte count, 0 at end of input, or -1 with errno set.
ssize_t ReadSome(int fd, char* buffer, std::size_t size);

// Reads `fd` to end of input, appending to `out`. Returns 0 or an errno value.
int ReadToEnd(int fd, std::string& out);

}  // namespace ccommit
