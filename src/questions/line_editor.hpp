#pragma once

#include <string_view>

#include "base/output.hpp"
#include "questions/input_reader.hpp"

namespace ccommit {

// Reads answers at a terminal with the tool's own line editor instead of
// the terminal's canonical mode: what is shown is what will be committed
// (whole characters, East Asian widths, escaped controls and invalid
// bytes), answers have no length limit, and the keys of a usual line editor
// work (arrows, Home/End, Ctrl-A/E/B/F/D/H/K/U/W/L, Delete, Backspace).
//
// It reads through the shared InputReader, so input after the end of an
// answer stays there for the next question, as with canonical reading. The
// terminal's settings are switched for the time of one answer and then put
// back exactly, also when the tool is ended by a signal or stopped.
class LineEditor {
 public:
  // The terminal is the reader's descriptor for input and `terminal_out`
  // (where `out` writes) for output.
  LineEditor(InputReader& reader, Output& out, int terminal_out);
  LineEditor(const LineEditor&) = delete;
  LineEditor& operator=(const LineEditor&) = delete;

  // Edits one answer after `prompt`, which the caller has written (not yet
  // flushed) from the start of a row. The result is as from
  // InputReader::ReadLine: the answer and LF after Enter; the answer so far
  // and kEndOfInput after Ctrl-D on an empty line or a hang-up; kReadFailed
  // when reading fails. When the terminal's settings cannot be read, it
  // falls back to InputReader::ReadLine.
  InputReader::Line ReadLine(std::string_view prompt);

 private:
  InputReader& reader_;
  Output& out_;
  int terminal_out_;
};

}  // namespace ccommit
