#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "editor/awaited_replies.hpp"
#include "editor/edit_buffer.hpp"
#include "editor/key_decoder.hpp"
#include "editor/line_editor.hpp"
#include "editor/screen_painter.hpp"
#include "editor/session_deadlines.hpp"
#include "editor/terminal_mode.hpp"
#include "editor/terminal_traits.hpp"

namespace ccommit {

// One thing that happened to the editing session.
struct SessionEvent {
  enum class Kind {
    kBytes,      // `bytes` were read from the terminal
    kResized,    // the terminal now has `size` (SIGWINCH)
    kStopAsked,  // Ctrl-Z (SIGTSTP)
    kContinued,  // the tool goes on after a stop, at a terminal of `size`
    kHangUp,     // the terminal went away, or reading from it failed
    kTime,       // nothing new: only the time passed
  };
  Kind kind = Kind::kTime;
  std::string_view bytes = {};
  WindowSize size = {};
  // More input is already waiting to be read: drawing waits until it is in,
  // so that a paste is drawn once.
  bool input_waiting = false;
};

// The line editor's session as a step: it is told each event and the time,
// and answers what to write to the terminal, until when it may be left
// waiting, and whether the answer ended. It reads no clock, no descriptor
// and no signal of its own; the loop around it waits, reads and tells the
// time (line_editor.cpp), and the tests tell it made-up times.
//
// It lives from the editor's opening to its closing, as what one answer
// leaves may belong to the next: keys typed ahead, the LF of a CR LF, a
// lone ESC whose sequence may still come, the replies the terminal owes and
// a Ctrl-Z that waits for them.
class SessionStep {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  struct Result {
    std::string write;  // what to write to the terminal, in one go
    // When to tell the session the time, at the latest; none: nothing but
    // input or a signal changes what it does.
    std::optional<TimePoint> deadline;
    // Stop the tool now, once `write` is out, with the terminal's own
    // settings; then tell kContinued.
    bool stop = false;
    // A new cursor movement for a fatal signal's handler to write: from
    // where the cursor is to below what is drawn (empty: none).
    std::optional<std::string> parting;
    // Whether what the terminal owes changed; then until when its replies
    // may still come (none: nothing is due).
    bool replies_due_changed = false;
    std::optional<TimePoint> replies_due_until;
    // The answer ended: nothing more is drawn for it.
    std::optional<EditedAnswer> answer;
  };

  // `environment` tells the terminal until it answers for itself.
  SessionStep(const TerminalKeys& keys, const TerminalEnvironment& environment)
      : keys_(keys), environment_(environment), traits_(TraitsOf(environment)) {}

  // The width probe was written, at `now`.
  void WidthsAsked(TimePoint now);
  // An answer begins after `prompt`, which has just been written from the
  // start of a row of a terminal of `size`.
  void BeginAnswer(std::string_view prompt, WindowSize size);
  // Takes `event`, told at `now`, during an answer.
  Result Feed(const SessionEvent& event, TimePoint now);

  // After the last answer: takes `bytes` read while replies are still due,
  // keeping the replies and dropping the keys; reads nothing past a reply.
  void TakeAfterLastAnswer(std::string_view bytes, TimePoint now);
  // Until when replies may still come, when some are due at `now`.
  std::optional<TimePoint> RepliesDueUntil(TimePoint now) const;
  // A Ctrl-Z came that the tool has not stopped for yet.
  bool stop_due() const { return stop_due_; }
  const AwaitedReplies& replies() const { return replies_; }
  // What the terminal is taken to draw differently.
  const TerminalTraits& traits() const { return traits_; }
  // The answer as edited so far, and whether its drawing waits for the
  // terminal to report where a resize left the cursor.
  const EditBuffer& answer() const { return buffer_; }
  bool drawing_held() const { return deadlines_.IsSet(SessionDeadlines::kResizeReport); }

 private:
  // Takes the keys and replies of the unread input, as far as whole ones
  // go. False when the answer ended or the tool is to stop.
  bool TakeKeys(Result& result, TimePoint now);
  // The key at the front of the unread input; kNeedMore with the time to
  // wait for its rest in `wait`.
  DecodedKey NextKey(bool rest_overdue, TimePoint now, std::chrono::milliseconds& wait);
  // Takes a reply at the front of the unread input that is `length` long;
  // false when it is no reply asked for.
  bool TakeReply(Result& result, std::size_t length, TimePoint now);
  // Whether the tool stops now for a Ctrl-Z: once no reply is due.
  bool StopsNow(Result& result, TimePoint now);
  // Writes the part of the width probe due, if any, over the prompt's
  // first row, and draws the prompt and answer again: true then.
  bool AskNextProbePart(Result& result, TimePoint now);
  void AskPositionAfterResize(Result& result, TimePoint now);
  void SettleResize(Result& result, std::optional<ScreenPoint> reported);
  void Finish(Result& result, bool line_end, EditedAnswer::End end);
  void Show(Result& result, std::string bytes);
  // What every result tells besides the writes: the next deadline, and
  // what replies are owed when that changed.
  void CompleteResult(Result& result, TimePoint now);

  TerminalKeys keys_;
  TerminalEnvironment environment_;
  TerminalTraits traits_;
  AwaitedReplies replies_;
  SessionDeadlines deadlines_;
  std::string unread_;
  // A CR was the last key: an LF right after it is part of that Enter.
  bool after_carriage_return_ = false;
  bool stop_due_ = false;
  bool replies_changed_ = false;
  WindowSize size_;
  std::optional<ScreenPainter> painter_;  // the answer's, while it lasts
  EditBuffer buffer_;
};

}  // namespace ccommit
