#include "editor/line_editor.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <poll.h>
#include <string>
#include <string_view>

#include "base/fd_io.hpp"
#include "editor/editing_signals.hpp"
#include "editor/session_step.hpp"
#include "editor/key_input.hpp"
#include "editor/terminal_mode.hpp"
#include "editor/terminal_traits.hpp"
#include "editor/width_probe.hpp"

namespace ccommit {
namespace {

using Clock = std::chrono::steady_clock;

enum class Waited { kInput, kEvent, kTimeout, kFailed };

// Milliseconds from now until `deadline`, rounded up; 0 or less once it
// has passed.
long MillisecondsUntil(Clock::time_point deadline) {
  return static_cast<long>(
      std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count());
}

// Waits until the terminal has input, an event is noted, or `deadline`
// (none: no limit) has passed.
Waited WaitForInput(int fd, int wake_fd, std::optional<Clock::time_point> deadline) {
  const int timeout =
      deadline ? static_cast<int>(std::clamp(MillisecondsUntil(*deadline), 0L, 86400000L)) : -1;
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

bool ReadAgain() { return errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK; }

}  // namespace

bool UsableTerm(const char* term) {
  return term != nullptr && *term != '\0' && std::string_view(term) != "dumb";
}

// Everything that lives from the editor's opening to its closing: the
// terminal's settings, the handlers that put them back, and the session's
// step, which keeps what one answer leaves for the next (the keys read
// ahead, the replies the terminal owes). What is here waits, reads, writes
// and reads the clock; the step decides.
struct LineEditor::Session {
  Session(int in_fd, int out_fd, Output& output, const termios& saved)
      : input(in_fd),
        terminal_out(out_fd),
        out(output),
        signals(in_fd, saved),
        mode(in_fd, saved),
        step(TerminalKeysOf(saved), CurrentTerminalEnvironment()) {}

  EditedAnswer ReadLine(std::string_view prompt);
  // Asks the terminal how wide it draws, once, before the first prompt
  // (which is pending in `out`), on the prompt's own row.
  void AskWidths(std::size_t columns);
  // Tells the step `event` and carries out what it answers; the answer,
  // when it ended.
  std::optional<EditedAnswer> Feed(SessionEvent event);
  std::optional<EditedAnswer> FeedSignals();
  // The next event: input read, a signal noted, a hang-up, or `deadline`.
  SessionEvent WaitForEvent(std::optional<Clock::time_point> deadline);
  // Waits for the replies still to come, until they are due, so that they
  // do not reach whatever reads the terminal next. Reads no further than
  // the last of them; the keys read meanwhile are dropped.
  void AwaitReplies();

  KeyInput input;
  int terminal_out;
  Output& out;
  // Declared before the mode, so that the terminal's settings are put back
  // while the handlers that would restore them are still in place.
  EditingSignals signals;
  EditingMode mode;
  SessionStep step;
  std::optional<Clock::time_point> deadline;  // the step's last
  bool widths_asked = false;
};

void LineEditor::Session::AskWidths(std::size_t columns) {
  if (widths_asked) return;
  widths_asked = true;
  // Asked only when the rows are wide enough for every sample.
  if (columns < kProbeColumns || !out.InsertAtOwnRowStart(WidthProbe::Request())) return;
  step.WidthsAsked(Clock::now());
  if (const auto until = step.RepliesDueUntil(Clock::now()))
    signals.SetRepliesDueFor(MillisecondsUntil(*until));
}

std::optional<EditedAnswer> LineEditor::Session::Feed(SessionEvent event) {
  event.input_waiting = InputWaiting(input.fd());
  SessionStep::Result result = step.Feed(event, Clock::now());
  if (event.kind == SessionEvent::Kind::kBytes) input.Take(event.bytes.size());
  if (result.answer) signals.SetParting(terminal_out, {});
  if (!result.write.empty()) {
    out.Write(result.write);
    out.Flush();
  }
  if (result.parting && !result.answer) signals.SetParting(terminal_out, *result.parting);
  if (result.replies_due_changed)
    signals.SetRepliesDueFor(result.replies_due_until ? MillisecondsUntil(*result.replies_due_until) : 0);
  deadline = result.deadline;
  if (result.stop) {
    mode.Leave();
    EditingSignals::StopProcess();
    signals.TakeEvents();
    mode.Enter();
    return Feed({.kind = SessionEvent::Kind::kContinued, .size = ReadWindowSize(terminal_out)});
  }
  return std::move(result.answer);
}

std::optional<EditedAnswer> LineEditor::Session::FeedSignals() {
  using Kind = SessionEvent::Kind;
  const EditingSignals::Events events = signals.TakeEvents();
  if (events.stop)
    if (auto answer = Feed({.kind = Kind::kStopAsked})) return answer;
  if (events.continued) {
    mode.Enter();
    return Feed({.kind = Kind::kContinued, .size = ReadWindowSize(terminal_out)});
  }
  if (events.resized) return Feed({.kind = Kind::kResized, .size = ReadWindowSize(terminal_out)});
  return std::nullopt;
}

SessionEvent LineEditor::Session::WaitForEvent(std::optional<Clock::time_point> until) {
  using Kind = SessionEvent::Kind;
  for (;;) {
    switch (WaitForInput(input.fd(), signals.wake_fd(), until)) {
      case Waited::kTimeout:
      case Waited::kEvent: return {.kind = Kind::kTime};
      case Waited::kFailed: return {.kind = Kind::kHangUp};
      case Waited::kInput: break;
    }
    const ssize_t got = input.ReadMore();
    if (got > 0) return {.kind = Kind::kBytes, .bytes = input.Unread()};
    if (got < 0 && errno == EINTR) return {.kind = Kind::kTime};
    if (got < 0 && ReadAgain()) continue;
    // A terminal in these settings gives no end of input while it is
    // there: it hung up.
    return {.kind = Kind::kHangUp};
  }
}

void LineEditor::Session::AwaitReplies() {
  for (;;) {
    step.TakeAfterLastAnswer(input.Unread(), Clock::now());
    input.Take(input.Unread().size());
    const std::optional<Clock::time_point> until = step.RepliesDueUntil(Clock::now());
    if (!until || MillisecondsUntil(*until) <= 0) break;
    // A signal (a resize, a stop, a continue) does not end the wait.
    const Waited waited = WaitForInput(input.fd(), -1, until);
    if (waited == Waited::kEvent || waited == Waited::kTimeout) continue;
    if (waited == Waited::kFailed) break;
    const ssize_t got = input.ReadMore(false);
    if (got < 0 && ReadAgain()) continue;
    if (got <= 0) break;
  }
  signals.SetRepliesDueFor(0);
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
  if (session_->signals.TakeEvents().stop || session_->step.stop_due()) EditingSignals::StopProcess();
}

EditedAnswer LineEditor::ReadLine(std::string_view prompt) { return session_->ReadLine(prompt); }

EditedAnswer LineEditor::Session::ReadLine(std::string_view prompt) {
  // Editing settings first, then the prompt: a key pressed as soon as the
  // prompt shows must not meet canonical mode.
  mode.Enter();
  const WindowSize size = ReadWindowSize(terminal_out);
  AskWidths(size.columns);
  out.Flush();
  step.BeginAnswer(prompt, size);
  // First what was read before the prompt and not yet told.
  SessionEvent event{.kind = SessionEvent::Kind::kTime};
  if (!input.Unread().empty()) event = {.kind = SessionEvent::Kind::kBytes, .bytes = input.Unread()};
  for (;;) {
    if (auto answer = FeedSignals()) return std::move(*answer);
    if (auto answer = Feed(event)) return std::move(*answer);
    event = WaitForEvent(deadline);
  }
}

}  // namespace ccommit
