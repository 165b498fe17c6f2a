#include "editor/line_editor.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <optional>
#include <poll.h>
#include <string>

#include "base/fd_io.hpp"
#include "editor/edit_buffer.hpp"
#include "editor/editing_signals.hpp"
#include "editor/key_decoder.hpp"
#include "editor/key_input.hpp"
#include "editor/screen_painter.hpp"
#include "editor/terminal_mode.hpp"
#include "editor/terminal_reply.hpp"
#include "editor/width_probe.hpp"

namespace ccommit {
namespace {

using Clock = std::chrono::steady_clock;

// How long the rest of an escape sequence (or of a character) may take to
// arrive before what came is taken as it is: a lone ESC press, say.
constexpr int kSequenceWaitMilliseconds = 100;
// How long after a lone ESC a late rest of its sequence (over a slow link)
// is still taken as that key, not as text.
constexpr auto kLateTailWait = std::chrono::milliseconds(1000);
// The terminal is asked how wide it draws some characters only when its
// rows are wide enough for every sample.
constexpr std::size_t kProbeColumns = 24;
constexpr std::string_view kAskPosition = "\x1b[6n";
// How long after asking the editor waits, at the end, for the terminal's
// replies still due (so that none is left for the shell).
constexpr auto kReplyWait = std::chrono::milliseconds(500);
// How long after a resize the editor waits for the terminal to say where
// its cursor is before it draws again as if the terminal wrapped its rows
// anew.
constexpr auto kPositionWait = std::chrono::milliseconds(300);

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

// Milliseconds from now until `deadline`, rounded up; 0 or less once it
// has passed.
long MillisecondsUntil(Clock::time_point deadline) {
  return static_cast<long>(
      std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count());
}

bool InputWaiting(int fd) {
  pollfd waiter{fd, POLLIN, 0};
  return ::poll(&waiter, 1, 0) > 0;
}

}  // namespace

bool UsableTerm(const char* term) {
  return term != nullptr && *term != '\0' && std::string_view(term) != "dumb";
}

// Everything that lives from the editor's opening to its closing: the
// terminal's settings, the handlers that put them back, and the keys read
// ahead of the current answer.
struct LineEditor::Session {
  Session(int in_fd, int out_fd, Output& output, const termios& saved)
      : input(in_fd),
        terminal_out(out_fd),
        out(output),
        keys(TerminalKeysOf(saved)),
        signals(in_fd, saved),
        mode(in_fd, saved) {}

  // Switches to editing settings and asks the terminal how wide it draws.
  void Start();
  EditedAnswer ReadLine(std::string_view prompt);
  // What a reply in the input was for.
  struct Reply {
    bool taken = false;          // a reply that was asked for
    bool widths_known = false;   // the last the width probe waited for
    std::optional<ScreenPoint> position;  // the last cursor position asked for
  };
  Reply TakeReply(std::string_view sequence);
  // Whether to ask where the cursor is after a resize: unless the terminal
  // is known not to say.
  bool AsksPosition() const { return !probe || !probe->answered() || probe->reports_positions(); }
  // Whether a reply that was asked for has not come yet.
  bool RepliesDue() const { return (probe && !probe->answered()) || position_requests > 0; }
  // Waits a little for the replies still to come, so that they do not reach
  // whatever reads the terminal next; what comes meanwhile is dropped.
  void AwaitReplies();
  // The key at the front of the unread input; kNeedMore with the time to
  // wait for the rest in `wait_ms`.
  DecodedKey NextKey(std::string_view unread, bool rest_overdue, int& wait_ms);

  KeyInput input;
  int terminal_out;
  Output& out;
  TerminalKeys keys;
  // Declared before the mode, so that the terminal's settings are put back
  // while the handlers that would restore them are still in place.
  EditingSignals signals;
  EditingMode mode;
  // What the last key leaves for the next, which may come in the next
  // answer: a CR whose LF may follow (CR LF is one Enter), and a lone ESC
  // whose sequence may still come.
  bool after_carriage_return = false;
  std::optional<Clock::time_point> late_tail_until;
  // How the terminal draws characters whose width terminals disagree on.
  TerminalWidths widths;
  std::optional<WidthProbe> probe;
  std::size_t position_requests = 0;  // cursor position requests unanswered
  // Until when the replies still due may come.
  Clock::time_point replies_until;
};

void LineEditor::Session::Start() {
  mode.Enter();
  out.Flush();
  const WindowSize size = ReadWindowSize(terminal_out);
  if (!out.AtLineStart() || size.columns < kProbeColumns) return;
  if (!WriteAll(terminal_out, WidthProbe::Request()).ok()) return;
  probe.emplace();
  replies_until = Clock::now() + kReplyWait;
}

LineEditor::Session::Reply LineEditor::Session::TakeReply(std::string_view sequence) {
  const std::optional<TerminalReply> reply = ParseTerminalReply(sequence);
  Reply taken;
  if (!reply) return taken;
  if (probe && probe->Take(*reply)) {
    taken.taken = true;
    if (probe->answered()) {
      widths = probe->Widths();
      taken.widths_known = true;
    }
  } else if (reply->kind == TerminalReply::Kind::kCursorPosition && position_requests > 0) {
    taken.taken = true;
    if (--position_requests == 0 && reply->row > 0 && reply->column > 0)
      taken.position = ScreenPoint{reply->row - 1, reply->column - 1};
  }
  return taken;
}

void LineEditor::Session::AwaitReplies() {
  while (RepliesDue()) {
    const std::string_view unread = input.Unread();
    if (!unread.empty()) {
      const DecodedKey key = DecodeKey(unread, keys, true);
      if (key.action != KeyAction::kNeedMore) {
        TakeReply(unread.substr(0, key.length));
        input.Take(key.length);
        continue;
      }
    }
    const long left = MillisecondsUntil(replies_until);
    if (left <= 0 || WaitForInput(input.fd(), -1, static_cast<int>(left)) != Waited::kInput) return;
    if (input.ReadMore() <= 0) return;
  }
}

DecodedKey LineEditor::Session::NextKey(std::string_view unread, bool rest_overdue, int& wait_ms) {
  wait_ms = kSequenceWaitMilliseconds;
  if (late_tail_until) {
    const long left = MillisecondsUntil(*late_tail_until);
    const DecodedKey tail = DecodeEscapeTail(unread, keys, left > 0);
    if (tail.action == KeyAction::kNeedMore) {
      wait_ms = static_cast<int>(left);
      return tail;
    }
    late_tail_until.reset();
    if (tail.length > 0) return tail;
  }
  const DecodedKey key = DecodeKey(unread, keys, !rest_overdue);
  if (rest_overdue && key.action == KeyAction::kIgnore && key.length == 1 && unread[0] == '\x1B')
    late_tail_until = Clock::now() + kLateTailWait;
  return key;
}

std::unique_ptr<LineEditor> LineEditor::Open(int in_fd, int out_fd, Output& out) {
  const std::optional<termios> saved = ReadTerminalSettings(in_fd);
  if (!saved) return nullptr;
  auto session = std::make_unique<Session>(in_fd, out_fd, out, *saved);
  session->Start();
  return std::unique_ptr<LineEditor>(new LineEditor(std::move(session)));
}

LineEditor::LineEditor(std::unique_ptr<Session> session) : session_(std::move(session)) {}

LineEditor::~LineEditor() {
  session_->AwaitReplies();
  session_->mode.Leave();
  // A Ctrl-Z that came after the last answer still stops the tool, now
  // with the terminal's settings as they were.
  if (session_->signals.TakeEvents().stop) EditingSignals::StopProcess();
}

EditedAnswer LineEditor::ReadLine(std::string_view prompt) { return session_->ReadLine(prompt); }

EditedAnswer LineEditor::Session::ReadLine(std::string_view prompt) {
  const int fd = input.fd();
  // Editing settings first, then the prompt: a key pressed as soon as the
  // prompt shows must not meet canonical mode.
  mode.Enter();
  out.Flush();
  WindowSize size = ReadWindowSize(terminal_out);
  ScreenPainter painter(prompt, size.columns, size.rows, widths);
  EditBuffer buffer;

  const auto show = [&](const std::string& bytes) {
    if (bytes.empty()) return;
    out.Write(bytes);
    out.Flush();
    signals.SetParting(terminal_out, painter.PartingMove());
  };
  // A resize whose cursor position is still to come.
  std::optional<Clock::time_point> resize_until;
  const auto settle_resize = [&](std::optional<ScreenPoint> reported) {
    resize_until.reset();
    size = ReadWindowSize(terminal_out);
    show(painter.Resize(buffer, size.columns, size.rows, reported));
  };
  const auto finish = [&](bool line_end, EditedAnswer::End end) {
    if (resize_until) settle_resize(std::nullopt);
    signals.SetParting(terminal_out, {});
    out.Write(painter.Finish(buffer, line_end));
    out.Flush();
    return EditedAnswer{buffer.text(), end};
  };

  bool waiting_for_rest = false;  // the unread input ends inside a key
  bool rest_overdue = false;      // ... and the rest did not come in time
  for (;;) {
    EditingSignals::Events events = signals.TakeEvents();
    if (events.stop) {
      show(painter.LeaveBelow(buffer));
      mode.Leave();
      EditingSignals::StopProcess();
      events = signals.TakeEvents();
      events.continued = true;
    }
    if (events.continued) {
      mode.Enter();
      size = ReadWindowSize(terminal_out);
      show(painter.RedrawHere(buffer, size.columns, size.rows));
    } else if (events.resized) {
      if (AsksPosition()) {
        // Where the cursor stands now tells whether the terminal wrapped
        // its rows anew; nothing is drawn until it says, or the wait ends.
        out.Write(kAskPosition);
        out.Flush();
        ++position_requests;
        resize_until = Clock::now() + kPositionWait;
        replies_until = Clock::now() + kReplyWait;
      } else {
        settle_resize(std::nullopt);
      }
    }

    const std::string_view unread = input.Unread();
    if (after_carriage_return && !unread.empty() && unread[0] == '\n') {
      input.Take(1);  // the LF of a CR LF
      after_carriage_return = false;
      continue;
    }
    int wait_ms = -1;
    if (!unread.empty()) {
      const DecodedKey key = NextKey(unread, rest_overdue, wait_ms);
      rest_overdue = false;
      waiting_for_rest = key.action == KeyAction::kNeedMore;
      if (!waiting_for_rest) {
        if (key.action == KeyAction::kIgnore) {
          const Reply reply = TakeReply(unread.substr(0, key.length));
          if (reply.taken) {
            input.Take(key.length);
            if (reply.widths_known) show(painter.SetWidths(buffer, widths));
            if (reply.position && resize_until) settle_resize(reply.position);
            continue;
          }
        }
        after_carriage_return = key.action == KeyAction::kEnter && unread[key.length - 1] == '\r';
        const EditBuffer::Applied applied = buffer.Apply(key.action, unread.substr(0, key.length));
        input.Take(key.length);
        switch (applied.outcome) {
          case EditBuffer::Outcome::kEditing: painter.Note(applied.change); break;
          case EditBuffer::Outcome::kRedraw: show(painter.ClearAndRedraw(buffer)); break;
          case EditBuffer::Outcome::kEnter: return finish(true, EditedAnswer::End::kEnter);
          case EditBuffer::Outcome::kEndOfInput:
            return finish(false, EditedAnswer::End::kEndOfInput);
        }
        continue;
      }
    }

    // Everything read is dealt with: show it, unless more input is already
    // there (a paste is drawn once, when it is all in).
    if (resize_until) {
      const long left = MillisecondsUntil(*resize_until);
      if (left <= 0) {
        settle_resize(std::nullopt);
        continue;
      }
      if (wait_ms < 0 || left < wait_ms) wait_ms = static_cast<int>(left);
    } else if (!InputWaiting(fd)) {
      show(painter.Paint(buffer));
    }
    switch (WaitForInput(fd, signals.wake_fd(), wait_ms)) {
      case Waited::kTimeout:
        // (the wait for a resize's report may be what ended)
        rest_overdue = waiting_for_rest && !(resize_until && Clock::now() >= *resize_until);
        continue;
      case Waited::kEvent: continue;
      case Waited::kFailed: return finish(false, EditedAnswer::End::kHangUp);
      case Waited::kInput: break;
    }
    const ssize_t got = input.ReadMore();
    if (got > 0) continue;
    if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    // A terminal in these settings gives no end of input while it is
    // there: it hung up.
    return finish(false, EditedAnswer::End::kHangUp);
  }
}

}  // namespace ccommit
