#pragma once

#include <cstddef>
#include <optional>
#include <termios.h>

#include "editor/key_decoder.hpp"

namespace ccommit {

// The settings of the terminal on `fd`, or nothing when it is not one.
std::optional<termios> ReadTerminalSettings(int fd);

// The editing characters that `settings` define (erase, kill, word erase,
// end of file).
TerminalKeys TerminalKeysOf(const termios& settings);

// The settings for editing: as `saved`, but with canonical input and echo
// off, reads that return as soon as one byte is there, CR read as itself
// (no CR-to-LF or LF-to-CR mapping) and none of the special characters that
// a system may act on outside canonical mode (literal next, discard,
// delayed suspend, status). Signal keys and output processing stay as they
// were.
termios EditingSettings(const termios& saved);

struct WindowSize {
  std::size_t columns = 80;
  std::size_t rows = 24;
};
// The size of the terminal on `fd`; 80 by 24 when it does not say.
WindowSize ReadWindowSize(int fd);

// Switches the terminal on `fd` between editing settings and exactly the
// settings it found, which the destructor puts back. The switches never
// discard input that is waiting: they take effect once output already
// written is sent. Each is made only when the terminal is not already so.
class EditingMode {
 public:
  EditingMode(int fd, const termios& saved);
  ~EditingMode();
  EditingMode(const EditingMode&) = delete;
  EditingMode& operator=(const EditingMode&) = delete;

  // Switches to the editing settings (first, after a stop).
  void Enter();
  // Puts the found settings back.
  void Leave();

 private:
  int fd_;
  termios saved_;
  termios editing_;
  bool editing_now_ = false;
};

}  // namespace ccommit
