/*
 * Cuts a descriptor's bytes into lines at LF, gathering pieces across refills until one holds the
 * LF or a read brings nothing.
 */
#include "questions/input_reader.hpp"

#include <cstring>

#include "base/fd_io.hpp"

namespace ccommit {

InputReader::Line InputReader::ReadLine() {
  Line line;
  for (;;) {
    const char* start = buffer_.data() + begin_;
    std::size_t available = end_ - begin_;
    if (const void* lf = std::memchr(start, '\n', available)) {
      std::size_t length = static_cast<std::size_t>(static_cast<const char*>(lf) - start) + 1;
      line.text.append(start, length);
      begin_ += length;
      return line;
    }
    line.text.append(start, available);
    // Emptied before the read, so after an end or a failure the next call finds nothing buffered
    // and reads again.
    begin_ = end_ = 0;

    output_.Flush();
    ssize_t got = ReadSome(fd_, buffer_.data(), buffer_.size());
    if (got <= 0) {
      line.end = got == 0 ? LineEnd::kEndOfInput : LineEnd::kReadFailed;
      return line;
    }
    end_ = static_cast<std::size_t>(got);
  }
}

}  // namespace ccommit
