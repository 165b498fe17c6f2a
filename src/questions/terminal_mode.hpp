#pragma once

#include <cstddef>
#include <optional>
#include <termios.h>

#include "questions/key_decoder.hpp"

namespace ccommit {

// Answers are read by the line editor only when both standard input and
// standard output are terminals and TERM names a terminal that can show it:
// whether `term` (TERM's value, null when it is unset) does, that is, is
// set, not empty and not "dumb".
bool UsableTerm(const char* term);

// The settings of the terminal on `fd`, or nothing when it is not one.
std::optional<termios> ReadTerminalSettings(int fd);

// The editing characters that `settings` define (erase, kill, word erase,
// end of file).
TerminalKeys TerminalKeysOf(const termios& settings);

// The settings for editing: as `saved`, but with canonical input and echo
// off, and reads that return as soon as one byte is there. Signal keys,
// input CR-to-LF mapping and output processing stay as they were.
termios EditingSettings(const termios& saved);

struct WindowSize {
  std::size_t columns = 80;
  std::size_t rows = 24;
};
// The size of the terminal on `fd`; 80 by 24 when it does not say.
WindowSize ReadWindowSize(int fd);

// Puts the terminal on `fd` into editing settings for its lifetime and then
// back to exactly the settings it found. The switches never discard input
// that is waiting: they take effect once output already written is sent.
class EditingMode {
 public:
  EditingMode(int fd, const termios& saved);
  ~EditingMode();
  EditingMode(const EditingMode&) = delete;
  EditingMode& operator=(const EditingMode&) = delete;

  // Switches to the editing settings again (after a stop, or after the
  // terminal was used by another program).
  void Enter();
  // Puts the found settings back for now.
  void Leave();

 private:
  int fd_;
  termios saved_;
  termios editing_;
};

}  // namespace ccommit
