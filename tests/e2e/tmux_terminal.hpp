#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <termios.h>
#include <vector>

#include "e2e/run_binary.hpp"
#include "support/temp_dir.hpp"

namespace ccommit::e2e {

// A terminal as a person sits at it: one tmux window of a fixed size, on a
// tmux server of its own (a private socket in a scratch folder, no
// configuration file), with no status line, so that the screen is the pane.
// Keys go in with send-keys, large texts with a paste buffer, and the screen
// is read with capture-pane. The server is killed when the object goes.
//
// Every wait polls the screen (or the pane) until a state is reached or a
// deadline passes; nothing waits for a fixed time.
class TmuxTerminal {
 public:
  using Rows = std::vector<std::string>;

  // The tmux program found on PATH, or "" when there is none.
  static std::string Program();

  TmuxTerminal();
  ~TmuxTerminal();
  TmuxTerminal(const TmuxTerminal&) = delete;
  TmuxTerminal& operator=(const TmuxTerminal&) = delete;

  // Runs `command` (a program and its arguments) in a new window of
  // `columns` x `rows` with exactly `environment`, nothing inherited. A
  // small shell script stands between the pane and the command: it notes
  // the terminal's settings (stty -g) before and after the command, the
  // command's process id and how it ended, and outlives the signals that
  // end the command. The pane and its last screen stay after the end.
  void Start(const std::vector<std::string>& command,
             const std::map<std::string, std::string>& environment, int columns = 80,
             int rows = 24);

  // Types `text` as it stands, byte for byte.
  void Type(const std::string& text) const;
  // Presses a key by its tmux name (BSpace, Left, Home, DC, C-a, C-d, Enter,
  // ...) `times` times.
  void Press(const std::string& key, int times = 1) const;
  // Pastes `text` as a terminal does: in one piece, each LF arriving as CR.
  void Paste(const std::string& text) const;
  // Gives the window a new size, as a person dragging its corner does.
  void Resize(int columns, int rows) const;

  // The rows of the screen, each without its trailing blanks (a wide
  // character stands once, in its first column).
  Rows Screen() const;
  // The rows that have scrolled off the top, followed by the screen.
  Rows History() const;
  // The cursor: column and row, from 0 at the top left.
  std::pair<int, int> Cursor() const;
  // The settings of the pane's terminal, as the program in it sees them.
  std::optional<termios> Modes() const;
  // How the command ended: its exit status, or 128 plus the signal that
  // ended it; nothing while it runs.
  std::optional<int> Ended() const;
  // The command's process id; -1 when it did not start within 30 s.
  pid_t WaitForPid() const;
  // The terminal's settings as `stty -g` gives them, before the command
  // started and after it ended.
  std::string ModesBefore() const;
  std::string ModesAfter() const;

  // Polls the screen until `ready` holds of it; false after `seconds`, with
  // a test failure that shows `what` was awaited and the last screen.
  bool WaitFor(const std::string& what, const std::function<bool(const Rows&)>& ready,
               int seconds = 30) const;
  // Waits until `text` stands on one row of the screen.
  bool WaitForText(const std::string& text, int seconds = 30) const;
  // Waits until the command has ended; its status as Ended gives it.
  std::optional<int> WaitForEnd(int seconds = 30) const;
  // Waits until the pane's terminal is out of canonical mode (a line
  // editor reads it key by key), or in it.
  bool WaitForCanonical(bool canonical, int seconds = 30) const;

  // The screen as text, for failure messages.
  static std::string Show(const Rows& rows);

  const testing_support::TempDir& scratch() const { return scratch_; }

 private:
  RunResult Tmux(const std::vector<std::string>& arguments) const;
  std::string Query(const std::string& format) const;

  testing_support::TempDir scratch_;
  std::string program_;
  std::string socket_;
  bool started_ = false;
};

}  // namespace ccommit::e2e
