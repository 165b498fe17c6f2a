#include "editor/terminal_mode.hpp"

#include <cerrno>
#include <sys/ioctl.h>
#include <unistd.h>

namespace ccommit {
namespace {

// A terminal setting is applied without flushing input; an interrupted call
// is made again.
void Apply(int fd, const termios& settings) {
  while (::tcsetattr(fd, TCSADRAIN, &settings) != 0 && errno == EINTR) {
  }
}

// The character that setting `index` holds, when it is a control character
// and not disabled.
int ControlCharacter(const termios& settings, std::size_t index) {
  const auto c = static_cast<unsigned char>(settings.c_cc[index]);
#ifdef _POSIX_VDISABLE
  if (c == static_cast<unsigned char>(_POSIX_VDISABLE)) return -1;
#endif
  return c < 0x20 || c == 0x7F ? c : -1;
}

}  // namespace

std::optional<termios> ReadTerminalSettings(int fd) {
  termios settings{};
  if (::tcgetattr(fd, &settings) != 0) return std::nullopt;
  return settings;
}

TerminalKeys TerminalKeysOf(const termios& settings) {
  TerminalKeys keys;
  keys.erase = ControlCharacter(settings, VERASE);
  keys.kill = ControlCharacter(settings, VKILL);
#ifdef VWERASE
  keys.word_erase = ControlCharacter(settings, VWERASE);
#endif
  keys.end_of_file = ControlCharacter(settings, VEOF);
  return keys;
}

termios EditingSettings(const termios& saved) {
  termios editing = saved;
  editing.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  // CR comes as itself, so that CR LF can be told from two Enters.
  editing.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR);
#ifdef _POSIX_VDISABLE
  // The special characters that some systems act on outside canonical mode
  // too (with IEXTEN) are ordinary keys while an answer is edited:
  // literal-next (Ctrl-V; FreeBSD, macOS) would swallow the next key, Ctrl-C
  // among them; discard (Ctrl-O; macOS, the BSDs) would drop the editor's
  // output; delayed suspend (Ctrl-Y) would stop the tool and status (Ctrl-T)
  // print the kernel's report into the answer's line.
#ifdef VLNEXT
  editing.c_cc[VLNEXT] = _POSIX_VDISABLE;
#endif
#ifdef VDISCARD
  editing.c_cc[VDISCARD] = _POSIX_VDISABLE;
#endif
#ifdef VDSUSP
  editing.c_cc[VDSUSP] = _POSIX_VDISABLE;
#endif
#ifdef VSTATUS
  editing.c_cc[VSTATUS] = _POSIX_VDISABLE;
#endif
#endif
  editing.c_cc[VMIN] = 1;
  editing.c_cc[VTIME] = 0;
  return editing;
}

WindowSize ReadWindowSize(int fd) {
  WindowSize size;
  winsize ws{};
  if (::ioctl(fd, TIOCGWINSZ, &ws) == 0) {
    if (ws.ws_col > 0) size.columns = ws.ws_col;
    if (ws.ws_row > 0) size.rows = ws.ws_row;
  }
  return size;
}

EditingMode::EditingMode(int fd, const termios& saved)
    : fd_(fd), saved_(saved), editing_(EditingSettings(saved)) {}

EditingMode::~EditingMode() { Leave(); }

void EditingMode::Enter() {
  if (editing_now_) return;
  Apply(fd_, editing_);
  editing_now_ = true;
}

void EditingMode::Leave() {
  if (!editing_now_) return;
  Apply(fd_, saved_);
  editing_now_ = false;
}

}  // namespace ccommit
