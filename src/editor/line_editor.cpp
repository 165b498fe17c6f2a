#include "editor/line_editor.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <optional>
#include <poll.h>
#include <string>
#include <string_view>

#include "base/fd_io.hpp"
#include "editor/awaited_replies.hpp"
#include "editor/edit_buffer.hpp"
#include "editor/editing_signals.hpp"
#include "editor/key_decoder.hpp"
#include "editor/key_input.hpp"
#include "editor/screen_painter.hpp"
#include "editor/terminal_mode.hpp"
#include "editor/terminal_traits.hpp"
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
// terminal's settings, the handlers that put them back, the keys read ahead
// of the current answer and the replies the terminal owes.
struct LineEditor::Session {
  Session(int in_fd, int out_fd, Output& output, const termios& saved)
      : input(in_fd),
        terminal_out(out_fd),
        out(output),
        keys(TerminalKeysOf(saved)),
        signals(in_fd, saved),
        mode(in_fd, saved),
        traits(CurrentTerminalTraits()) {}

  EditedAnswer ReadLine(std::string_view prompt);
  // Asks the terminal how wide it draws, once, before the first prompt
  // (which is pending in `out`), on the prompt's own row.
  void AskWidths(std::size_t columns);
  AwaitedReplies::Taken TakeReply(std::string_view sequence);
  // Tells the fatal signals' handler how long replies may still come.
  void NoteRepliesDue();
  // Waits for the replies still to come, until they are due, so that they
  // do not reach whatever reads the terminal next. Reads no further than
  // the last of them; the keys read meanwhile are dropped.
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
  // What the terminal draws differently, told by the environment.
  TerminalTraits traits;
  // What the last key leaves for the next, which may come in the next
  // answer: a CR whose LF may follow (CR LF is one Enter), and a lone ESC
  // whose sequence may still come.
  bool after_carriage_return = false;
  std::optional<Clock::time_point> late_tail_until;
  AwaitedReplies replies;
  bool widths_asked = false;
  // Ctrl-Z came while replies were due: the tool stops once they are in
  // (or overdue), so that none meets the terminal's own settings.
  bool stop_due = false;
};

void LineEditor::Session::AskWidths(std::size_t columns) {
  if (widths_asked) return;
  widths_asked = true;
  if (columns < kProbeColumns || !out.InsertAtOwnRowStart(WidthProbe::Request())) return;
  replies.AskWidths(Clock::now());
  NoteRepliesDue();
}

AwaitedReplies::Taken LineEditor::Session::TakeReply(std::string_view sequence) {
  const AwaitedReplies::Taken taken = replies.Take(sequence, Clock::now());
  if (taken.reply) NoteRepliesDue();
  return taken;
}

void LineEditor::Session::NoteRepliesDue() {
  const Clock::time_point now = Clock::now();
  signals.SetRepliesDueFor(replies.Due(now) ? MillisecondsUntil(replies.Deadline()) : 0);
}

void LineEditor::Session::AwaitReplies() {
  while (replies.Due(Clock::now())) {
    const std::string_view unread = input.Unread();
    if (!unread.empty()) {
      const DecodedKey key = DecodeKey(unread, keys, true);
      if (key.action != KeyAction::kNeedMore) {
        TakeReply(unread.substr(0, key.length));
        input.Take(key.length);
        continue;
      }
    }
    const long left = MillisecondsUntil(replies.Deadline());
    if (left <= 0) break;
    // A signal (a resize, a stop, a continue) does not end the wait.
    const Waited waited = WaitForInput(input.fd(), -1, static_cast<int>(left));
    if (waited == Waited::kEvent || waited == Waited::kTimeout) continue;
    if (waited == Waited::kFailed) break;
    const ssize_t got = input.ReadMore(false);
    if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (got <= 0) break;
  }
  signals.SetRepliesDueFor(0);
}

DecodedKey LineEditor::Session::NextKey(std::string_view unread, bool rest_overdue, int& wait_ms) {
  wait_ms = kSequenceWaitMilliseconds;
  if (rest_overdue && replies.MayBeReply(unread, Clock::now())) {
    // Over a slow link a reply may come in pieces: while one is due, the
    // rest of what may be it is waited for as long as the reply itself.
    wait_ms = static_cast<int>(std::max(1L, MillisecondsUntil(replies.Deadline())));
    return DecodedKey{};
  }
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
  // Editing settings from the start: keys typed before the first prompt
  // must not meet canonical mode.
  session->mode.Enter();
  return std::unique_ptr<LineEditor>(new LineEditor(std::move(session)));
}

LineEditor::LineEditor(std::unique_ptr<Session> session) : session_(std::move(session)) {}

LineEditor::~LineEditor() {
  session_->AwaitReplies();
  session_->mode.Leave();
  // A Ctrl-Z that came after the last answer still stops the tool, now
  // with the terminal's settings as they were.
  if (session_->signals.TakeEvents().stop || session_->stop_due) EditingSignals::StopProcess();
}

EditedAnswer LineEditor::ReadLine(std::string_view prompt) { return session_->ReadLine(prompt); }

EditedAnswer LineEditor::Session::ReadLine(std::string_view prompt) {
  const int fd = input.fd();
  // Editing settings first, then the prompt: a key pressed as soon as the
  // prompt shows must not meet canonical mode.
  mode.Enter();
  WindowSize size = ReadWindowSize(terminal_out);
  AskWidths(size.columns);
  out.Flush();
  ScreenPainter painter(prompt, size.columns, size.rows, replies.widths(), traits);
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

  // While the unread input ends inside a key: until when its rest is
  // waited for; kNoRestDue otherwise.
  constexpr Clock::time_point kNoRestDue = Clock::time_point::max();
  Clock::time_point rest_until = kNoRestDue;
  bool rest_overdue = false;  // the rest did not come in time
  for (;;) {
    EditingSignals::Events events = signals.TakeEvents();
    stop_due = stop_due || events.stop;
    if (stop_due && !replies.Due(Clock::now())) {
      stop_due = false;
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
      if (replies.AsksPosition()) {
        // Where the cursor stands now tells whether the terminal wrapped
        // its rows anew; nothing is drawn until it says, or the wait ends.
        out.Write(kAskPosition);
        out.Flush();
        replies.AskPosition(Clock::now());
        NoteRepliesDue();
        resize_until = Clock::now() + kPositionWait;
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
      if (key.action == KeyAction::kNeedMore) {
        if (rest_until == kNoRestDue) rest_until = Clock::now() + std::chrono::milliseconds(wait_ms);
        wait_ms = static_cast<int>(std::max(0L, MillisecondsUntil(rest_until)));
      } else {
        rest_until = kNoRestDue;
        if (key.action == KeyAction::kIgnore) {
          const AwaitedReplies::Taken reply = TakeReply(unread.substr(0, key.length));
          if (reply.reply) {
            input.Take(key.length);
            if (reply.widths_changed) show(painter.SetWidths(buffer, replies.widths()));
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
    if (stop_due) {
      // The stop waits for the replies due, and no longer.
      const long left = std::max(1L, MillisecondsUntil(replies.Deadline()));
      if (wait_ms < 0 || left < wait_ms) wait_ms = static_cast<int>(left);
    }
    switch (WaitForInput(fd, signals.wake_fd(), wait_ms)) {
      case Waited::kTimeout:
        // (the wait for a resize's report or a stop may be what ended)
        rest_overdue = rest_until != kNoRestDue && Clock::now() >= rest_until;
        if (rest_overdue) rest_until = kNoRestDue;
        continue;
      case Waited::kEvent: continue;
      case Waited::kFailed: return finish(false, EditedAnswer::End::kHangUp);
      case Waited::kInput: break;
    }
    const ssize_t got = input.ReadMore();
    if (got > 0) {
      rest_until = kNoRestDue;  // the rest is waited for anew
      continue;
    }
    if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    // A terminal in these settings gives no end of input while it is
    // there: it hung up.
    return finish(false, EditedAnswer::End::kHangUp);
  }
}

}  // namespace ccommit
