#pragma once

#include <memory>
#include <string_view>
#include <sys/types.h>
#include <termios.h>

namespace ccommit {

// What the tool undoes when a signal ends it, in one place. One set of
// handlers covers every signal of FatalSignals() (base/signals.hpp), installed
// once, the first time a slot below is filled, and kept for the rest of the
// run. A signal the tool was started ignoring stays ignored. The handler:
//   1. writes the terminal's parting bytes (the cursor to below the answer),
//      reads and drops the terminal's input until the replies it still owes
//      are due (so that none reaches the shell), and puts the terminal's
//      saved settings back;
//   2. passes the signal on to the running child, so that it does not go on
//      alone;
//   3. removes the message file;
// and then ends the tool by the same signal, with its default action (and a
// core, for the signals that make one). Each slot is filled and emptied by
// an RAII type below; one of each kind at a time.

// While it lives, the terminal on `fd` is put back to `settings` by a fatal
// signal, after the parting bytes (at most 63; longer text is not written).
class RestoreTerminalOnFatalSignal {
 public:
  RestoreTerminalOnFatalSignal(int fd, const termios& settings);
  ~RestoreTerminalOnFatalSignal();
  RestoreTerminalOnFatalSignal(const RestoreTerminalOnFatalSignal&) = delete;
  RestoreTerminalOnFatalSignal& operator=(const RestoreTerminalOnFatalSignal&) = delete;

  void SetParting(int fd, std::string_view text);
  // Replies the terminal owes may come for `milliseconds` more (0: none).
  void SetRepliesDueFor(long milliseconds);
};

// While it lives, the file at `path` is removed by a fatal signal.
class RemoveFileOnFatalSignal {
 public:
  explicit RemoveFileOnFatalSignal(const char* path);
  RemoveFileOnFatalSignal(RemoveFileOnFatalSignal&& other) noexcept = default;
  RemoveFileOnFatalSignal& operator=(RemoveFileOnFatalSignal&&) = delete;
  ~RemoveFileOnFatalSignal();

 private:
  std::unique_ptr<char[]> path_;  // the handler's own copy; never moves
};

// The child that a fatal signal is passed on to; 0 for none. The caller
// sets and clears it with the terminating signals held, so that a handler
// never sees a child that has been reaped.
void SetChildForFatalSignal(pid_t child);

}  // namespace ccommit
