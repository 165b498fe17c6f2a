#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/output.hpp"

namespace ccommit {

// The line editor: answers typed at a terminal with the tool's own editing
// instead of the terminal's canonical mode, so that what is shown is what
// will be committed (whole characters, East Asian widths, escaped controls
// and invalid bytes). Answers have no length limit, and the keys of a usual
// line editor work (arrows, Home/End, Ctrl-A/E/B/F/D/H/K/U/W/L, Delete,
// Backspace, and the terminal's own erase, kill and word-erase characters).
//
// The terminal is switched into editing settings before the first answer
// and stays so until the editor is closed, so that nothing typed ahead, in
// between or after is ever edited by the terminal's own line discipline.
// Its settings are put back exactly when the editor goes, when the tool is
// stopped (Ctrl-Z; `fg` draws the answer so far again), and when a signal
// ends the tool.
//
// The editor's files, all behind this one door, by the way bytes go:
//
//   session    line_editor.cpp     the loop: waits (poll), reads, reads the
//                                  clock, writes; nothing else
//              session_step        decides: told each event and the time,
//                                  returns what to write and its next
//                                  deadline (session_deadlines)
//              terminal_mode, editing_signals
//                                  the terminal's settings; Ctrl-Z, SIGCONT,
//                                  SIGWINCH and the fatal signals
//   keys       key_input -> key_decoder -> edit_buffer
//                                  bytes read (never past the line) -> keys
//                                  -> the answer and its cursor
//   replies    width_probe, probe_parts -> terminal_reply -> awaited_replies
//                                  what the terminal is asked (the probe's
//                                  first write, then its parts), its
//                                  replies told from keys, the widths
//                                  measured (terminal_widths)
//   drawing    screen_painter: line_layout -> screen_frame -> row_update
//              -> terminal_cursor / screen_window -> bytes
//                                  where each character goes, the rows to
//                                  show, each row's difference, the moves
//   terminals  terminal_traits     what the terminal at hand draws
//                                  differently; control_sequences names
//                                  every sequence written (docs/terminal.md)

// Whether `term` (TERM's value, null when unset) names a terminal that can
// show the editor: set, not empty and not "dumb".
bool UsableTerm(const char* term);

struct EditedAnswer {
  enum class End {
    kEnter,       // the answer is complete
    kEndOfInput,  // Ctrl-D (the terminal's end-of-file key) on an empty line
    kHangUp,      // the terminal went away, or reading from it failed
  };
  std::string text;  // without the line end
  End end = End::kEnter;
};

class LineEditor {
 public:
  // An editor for the terminal on `in_fd`, drawing on `out_fd`, where `out`
  // writes; null when `in_fd` is not a terminal whose settings can be read.
  static std::unique_ptr<LineEditor> Open(int in_fd, int out_fd, Output& out);
  ~LineEditor();
  LineEditor(const LineEditor&) = delete;
  LineEditor& operator=(const LineEditor&) = delete;

  // Edits one answer after `prompt`, which the caller has written (not yet
  // flushed) from the start of a row.
  EditedAnswer ReadLine(std::string_view prompt);

 private:
  struct Session;
  explicit LineEditor(std::unique_ptr<Session> session);

  std::unique_ptr<Session> session_;
};

}  // namespace ccommit
