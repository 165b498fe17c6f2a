#include "questions/line_editor.hpp"

#include <cerrno>
#include <optional>
#include <poll.h>
#include <string>

#include "questions/edit_buffer.hpp"
#include "questions/editing_signals.hpp"
#include "questions/key_decoder.hpp"
#include "questions/screen_painter.hpp"
#include "questions/terminal_mode.hpp"

namespace ccommit {
namespace {

// How long the rest of an escape sequence (or of a character) may take to
// arrive before what came is taken as it is: a lone ESC press, say.
constexpr int kSequenceWaitMilliseconds = 100;

enum class Waited { kInput, kEvent, kTimeout, kFailed };

// Waits until the terminal has input, an event is noted, or `timeout`
// (milliseconds, -1 for none) has passed.
Waited WaitForInput(int fd, int wake_fd, int timeout) {
  pollfd fds[2] = {{fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
  const int ready = ::poll(fds, wake_fd >= 0 ? 2 : 1, timeout);
  if (ready < 0) return errno == EINTR ? Waited::kEvent : Waited::kFailed;
  if (ready == 0) return Waited::kTimeout;
  if (wake_fd >= 0 && (fds[1].revents & POLLIN) != 0) return Waited::kEvent;
  return Waited::kInput;  // a hang-up or an error too: the read tells
}

bool InputWaiting(int fd) {
  pollfd waiter{fd, POLLIN, 0};
  return ::poll(&waiter, 1, 0) > 0;
}

}  // namespace

LineEditor::LineEditor(InputReader& reader, Output& out, int terminal_out)
    : reader_(reader), out_(out), terminal_out_(terminal_out) {}

InputReader::Line LineEditor::ReadLine(std::string_view prompt) {
  const int fd = reader_.fd();
  const std::optional<termios> saved = ReadTerminalSettings(fd);
  if (!saved) return reader_.ReadLine();

  const TerminalKeys keys = TerminalKeysOf(*saved);
  // Declared before the mode, so that the terminal's settings are put back
  // while the handlers that would restore them are still in place.
  EditingSignals signals(fd, *saved);
  // Editing settings first, then the prompt: a key pressed as soon as the
  // prompt shows must not meet canonical mode.
  EditingMode mode(fd, *saved);
  out_.Flush();
  WindowSize size = ReadWindowSize(terminal_out_);
  ScreenPainter painter(prompt, size.columns, size.rows);
  EditBuffer buffer;

  const auto show = [&](const std::string& bytes) {
    if (bytes.empty()) return;
    out_.Write(bytes);
    out_.Flush();
    signals.SetParting(terminal_out_, painter.PartingMove());
  };
  const auto finish = [&](bool line_end, InputReader::LineEnd end) {
    signals.SetParting(terminal_out_, {});
    out_.Write(painter.Finish(buffer, line_end));
    out_.Flush();
    InputReader::Line line;
    line.text = buffer.text();
    if (line_end) line.text += '\n';
    line.end = end;
    return line;
  };

  bool waiting_for_rest = false;  // the unread input ends inside a key
  bool rest_overdue = false;      // ... and the rest did not come in time
  for (;;) {
    EditingSignals::Events events = signals.TakeEvents();
    if (events.stop) {
      show(painter.LeaveBelow(buffer));
      mode.Leave();
      signals.StopProcess();
      events = signals.TakeEvents();
      events.continued = true;
    }
    if (events.continued) {
      mode.Enter();
      size = ReadWindowSize(terminal_out_);
      show(painter.RedrawHere(buffer, size.columns, size.rows));
    } else if (events.resized) {
      size = ReadWindowSize(terminal_out_);
      show(painter.Resize(buffer, size.columns, size.rows));
    }

    const std::string_view input = reader_.Unread();
    if (!input.empty()) {
      const DecodedKey key = DecodeKey(input, keys, !rest_overdue);
      rest_overdue = false;
      waiting_for_rest = key.action == KeyAction::kNeedMore;
      if (!waiting_for_rest) {
        const EditBuffer::Applied applied =
            buffer.Apply(key.action, input.substr(0, key.length));
        reader_.Take(key.length);
        switch (applied.outcome) {
          case EditBuffer::Outcome::kEditing: painter.Note(applied.change); break;
          case EditBuffer::Outcome::kRedraw: show(painter.ClearAndRedraw(buffer)); break;
          case EditBuffer::Outcome::kEnter:
            return finish(true, InputReader::LineEnd::kNewLine);
          case EditBuffer::Outcome::kEndOfInput:
            return finish(false, InputReader::LineEnd::kEndOfInput);
        }
        continue;
      }
    }

    // Everything read is dealt with: show it, unless more input is already
    // there (a paste is drawn once, when it is all in).
    if (!waiting_for_rest && !InputWaiting(fd)) show(painter.Paint(buffer));
    switch (WaitForInput(fd, signals.wake_fd(),
                         waiting_for_rest ? kSequenceWaitMilliseconds : -1)) {
      case Waited::kTimeout: rest_overdue = true; continue;
      case Waited::kEvent: continue;
      case Waited::kFailed: return finish(false, InputReader::LineEnd::kReadFailed);
      case Waited::kInput: break;
    }
    const ssize_t got = reader_.ReadMore();
    if (got > 0) continue;
    if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    // A terminal gives no end of input while it is there: it hung up.
    return finish(false, InputReader::LineEnd::kReadFailed);
  }
}

}  // namespace ccommit
