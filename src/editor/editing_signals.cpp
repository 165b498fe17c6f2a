#include "editor/editing_signals.hpp"

#include <unistd.h>

#include "base/self_pipe.hpp"

namespace ccommit {
namespace {

// What the handlers note. Only one EditingSignals is alive at a time.
volatile sig_atomic_t stop_noted = 0;
volatile sig_atomic_t continue_noted = 0;
volatile sig_atomic_t resize_noted = 0;

// The wake-up pipe lives for the whole process (never destroyed, not even at
// exit), made on first use: the handlers write to it without a race against
// its closing.
SelfPipe* wake_pipe = nullptr;
volatile sig_atomic_t wake_fd_for_handlers = -1;

void MakeWakePipe() {
  if (wake_pipe) return;
  auto* made = new SelfPipe;
  if (made->Open() != 0) {
    delete made;
    return;
  }
  wake_pipe = made;
  wake_fd_for_handlers = made->write_fd();
}

extern "C" void NoteEvent(int signal_number) {
  if (signal_number == SIGTSTP) stop_noted = 1;
  if (signal_number == SIGCONT) continue_noted = 1;
  if (signal_number == SIGWINCH) resize_noted = 1;
  SelfPipe::Notify(wake_fd_for_handlers);
}

}  // namespace

EditingSignals::EditingSignals(int fd, const termios& saved) : restore_(fd, saved) {
  MakeWakePipe();
  stop_noted = 0;
  continue_noted = 0;
  resize_noted = 0;
  // A blocked read or poll returns for these, and the editor looks.
  for (int signal_number : {SIGTSTP, SIGCONT, SIGWINCH}) {
    Installed entry{signal_number, {}};
    if (::sigaction(signal_number, nullptr, &entry.previous) != 0) continue;
    if (entry.previous.sa_handler == SIG_IGN) continue;  // ignored from the start: stays so
    struct sigaction action {};
    action.sa_handler = NoteEvent;
    sigemptyset(&action.sa_mask);
    if (::sigaction(signal_number, &action, nullptr) == 0) installed_.push_back(entry);
  }
}

EditingSignals::~EditingSignals() {
  for (const Installed& entry : installed_) ::sigaction(entry.signal_number, &entry.previous, nullptr);
}

int EditingSignals::wake_fd() const { return wake_pipe ? wake_pipe->read_fd() : -1; }

EditingSignals::Events EditingSignals::TakeEvents() {
  if (wake_pipe) wake_pipe->Drain();
  Events events;
  events.stop = stop_noted != 0;
  events.continued = continue_noted != 0;
  events.resized = resize_noted != 0;
  stop_noted = 0;
  continue_noted = 0;
  resize_noted = 0;
  return events;
}

void EditingSignals::StopProcess() {
  struct sigaction stop_default {};
  struct sigaction ours {};
  stop_default.sa_handler = SIG_DFL;
  sigemptyset(&stop_default.sa_mask);
  ::sigaction(SIGTSTP, &stop_default, &ours);
  ::raise(SIGTSTP);  // stops here until SIGCONT
  ::sigaction(SIGTSTP, &ours, nullptr);
}

}  // namespace ccommit
