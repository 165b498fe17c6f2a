#pragma once

#include "base/fd.hpp"

namespace ccommit {

// A pipe through which a signal handler wakes a loop that waits in poll(2):
// the handler writes a byte to the write end, the loop watches the read end
// beside its other descriptors and drains it when it wakes. Both ends are
// non-blocking, so neither a full pipe nor an empty one can stall anyone,
// and close-on-exec.
class SelfPipe {
 public:
  // Returns 0 or an errno value.
  int Open();

  int read_fd() const { return read_.get(); }
  int write_fd() const { return write_.get(); }

  // Writes one byte to `write_fd`, keeping errno: safe in a signal handler.
  // Does nothing for -1.
  static void Notify(int write_fd);
  // Reads away every byte written so far.
  void Drain() const;

 private:
  Fd read_;
  Fd write_;
};

}  // namespace ccommit
