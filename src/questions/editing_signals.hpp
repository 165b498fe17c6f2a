#pragma once

#include <csignal>
#include <string_view>
#include <termios.h>
#include <vector>

namespace ccommit {

// The signals that matter while an answer is edited, for the lifetime of
// an instance (one at a time):
// - A signal whose default ends the tool (SIGINT, SIGQUIT, SIGTERM, SIGHUP,
//   and the others of base/signals.hpp's TerminatingSignals) moves the
//   cursor below the answer, puts the terminal's saved settings back (with
//   tcsetattr, in the handler) and then ends the tool by the same signal,
//   with its default action.
// - SIGTSTP (Ctrl-Z), SIGCONT and SIGWINCH are only noted, and wake the
//   editor through a pipe that it waits on beside the terminal; the editor
//   then stops, draws again or fits the new size, outside the handler.
// A signal that the tool was started ignoring stays ignored. The previous
// dispositions are put back by the destructor.
class EditingSignals {
 public:
  struct Events {
    bool stop = false;
    bool continued = false;
    bool resized = false;
  };

  // `terminal_fd` and `saved` are what the fatal-signal handler restores.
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
  void StopProcess();
  // Bytes that the fatal-signal handler writes to `fd` before it puts the
  // settings back: a short cursor movement to below the answer, so that
  // what the shell writes next does not land on it. At most 63 bytes;
  // longer text is not written.
  void SetParting(int fd, std::string_view text);

 private:
  struct Installed {
    int signal_number;
    struct sigaction previous;
  };
  void Install(int signal_number, void (*handler)(int), int flags);

  std::vector<Installed> installed_;  // what the destructor puts back
};

}  // namespace ccommit
