#include "questions/editing_signals.hpp"

#include <cstring>
#include <unistd.h>

#include "base/self_pipe.hpp"
#include "base/signals.hpp"

namespace ccommit {
namespace {

// What the handlers use. Only one EditingSignals is alive at a time.
volatile sig_atomic_t terminal_fd = -1;
termios saved_settings;
volatile sig_atomic_t stop_noted = 0;
volatile sig_atomic_t continue_noted = 0;
volatile sig_atomic_t resize_noted = 0;
// What the fatal-signal handler writes first (see SetParting).
char parting[64];
volatile sig_atomic_t parting_length = 0;
volatile sig_atomic_t parting_fd = -1;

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

extern "C" void RestoreTerminalAndEnd(int signal_number) {
  const int out = parting_fd;
  const auto length = static_cast<std::size_t>(parting_length);
  if (out >= 0 && length > 0) (void)!::write(out, parting, length);
  const int fd = terminal_fd;
  if (fd >= 0) ::tcsetattr(fd, TCSANOW, &saved_settings);
  // SA_RESETHAND has put the default action back; the signal raised here
  // is delivered as the handler returns, and ends the tool.
  ::raise(signal_number);
}

extern "C" void NoteEvent(int signal_number) {
  if (signal_number == SIGTSTP) stop_noted = 1;
  if (signal_number == SIGCONT) continue_noted = 1;
  if (signal_number == SIGWINCH) resize_noted = 1;
  SelfPipe::Notify(wake_fd_for_handlers);
}

}  // namespace

void EditingSignals::Install(int signal_number, void (*handler)(int), int flags) {
  Installed entry{signal_number, {}};
  if (::sigaction(signal_number, nullptr, &entry.previous) != 0) return;
  if (entry.previous.sa_handler == SIG_IGN) return;  // ignored from the start: stays so
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  if (::sigaction(signal_number, &action, nullptr) == 0) installed_.push_back(entry);
}

EditingSignals::EditingSignals(int fd, const termios& saved) {
  MakeWakePipe();
  saved_settings = saved;
  terminal_fd = fd;
  stop_noted = 0;
  continue_noted = 0;
  resize_noted = 0;
  installed_.reserve(TerminatingSignals().size() + 3);
  for (int signal_number : TerminatingSignals())
    Install(signal_number, RestoreTerminalAndEnd, SA_RESETHAND);
  // A blocked read or poll returns for these, and the editor looks.
  for (int signal_number : {SIGTSTP, SIGCONT, SIGWINCH}) Install(signal_number, NoteEvent, 0);
}

void EditingSignals::SetParting(int fd, std::string_view text) {
  parting_length = 0;
  if (text.empty() || text.size() >= sizeof parting) return;
  std::memcpy(parting, text.data(), text.size());
  parting_fd = fd;
  parting_length = static_cast<sig_atomic_t>(text.size());
}

EditingSignals::~EditingSignals() {
  for (const Installed& entry : installed_) ::sigaction(entry.signal_number, &entry.previous, nullptr);
  terminal_fd = -1;
  parting_length = 0;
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
