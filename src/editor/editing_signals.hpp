#pragma once

#include <csignal>
#include <string_view>
#include <termios.h>
#include <vector>

#include "base/fatal_signals.hpp"

namespace ccommit {

// The signals that matter while the terminal is in editing settings, for
// the lifetime of an instance (one at a time):
// - A signal that ends the tool moves the cursor below the answer and puts
//   the terminal's saved settings back first (base/fatal_signals.hpp).
// - SIGTSTP (Ctrl-Z), SIGCONT and SIGWINCH are only noted, and wake the
//   editor through a pipe that it waits on beside the terminal; the editor
//   then stops, draws again or fits the new size, outside the handler.
// A signal that the tool was started ignoring stays ignored. The previous
// dispositions of the three are put back by the destructor.
class EditingSignals {
 public:
  struct Events {
    bool stop = false;
    bool continued = false;
    bool resized = false;
  };

  // `terminal_fd` and `saved` are what a fatal signal restores.
  EditingSignals(int terminal_fd, const termios& saved);
  ~EditingSignals();
  EditingSignals(const EditingSignals&) = delete;
  EditingSignals& operator=(const EditingSignals&) = delete;

  // The descriptor that becomes readable when an event is noted; -1 if the
  // pipe could not be made (events are then seen at the next key).
  int wake_fd() const;
  // The events noted since the last call, and clears them.
  Events TakeEvents();
  // Stops the tool as Ctrl-Z does by default, and returns once it is
  // continued.
  static void StopProcess();
  // Bytes that a fatal signal writes to `fd` before the settings are put
  // back: a short cursor movement to below the answer, so that what the
  // shell writes next does not land on it.
  void SetParting(int fd, std::string_view text) { restore_.SetParting(fd, text); }
  // How long replies that the terminal owes may still come, which a fatal
  // signal waits for (0: none).
  void SetRepliesDueFor(long milliseconds) { restore_.SetRepliesDueFor(milliseconds); }

 private:
  struct Installed {
    int signal_number;
    struct sigaction previous;
  };

  RestoreTerminalOnFatalSignal restore_;
  std::vector<Installed> installed_;  // what the destructor puts back
};

}  // namespace ccommit
