#include "editor/session_step.hpp"

#include <algorithm>
#include <utility>

#include "editor/control_sequences.hpp"

namespace ccommit {
namespace {

using std::chrono::milliseconds;

// How long the rest of an escape sequence (or of a character) may take to
// arrive before what came is taken as it is: a lone ESC press, say.
constexpr milliseconds kSequenceWait{100};
// How long after a lone ESC a late rest of its sequence (over a slow link)
// is still taken as that key, not as text.
constexpr milliseconds kLateTailWait{1000};
// How long after a resize the editor waits for the terminal to say where
// its cursor is before it draws again as if the terminal wrapped its rows
// anew.
constexpr milliseconds kPositionWait{300};

// Whole milliseconds from `now` until `deadline`, rounded up.
milliseconds Until(SessionStep::TimePoint deadline, SessionStep::TimePoint now) {
  return std::chrono::ceil<milliseconds>(deadline - now);
}

}  // namespace

void SessionStep::WidthsAsked(TimePoint now) {
  replies_.AskWidths(now);
  replies_changed_ = true;
}

void SessionStep::BeginAnswer(std::string_view prompt, WindowSize size) {
  size_ = size;
  painter_.emplace(prompt, size.columns, size.rows, replies_.widths(), traits_);
  buffer_ = EditBuffer();
  deadlines_.Clear(SessionDeadlines::kKeyRest);
  deadlines_.Clear(SessionDeadlines::kResizeReport);
}

SessionStep::Result SessionStep::Feed(const SessionEvent& event, TimePoint now) {
  Result result;
  using Kind = SessionEvent::Kind;
  switch (event.kind) {
    case Kind::kBytes:
      unread_ += event.bytes;
      deadlines_.Clear(SessionDeadlines::kKeyRest);  // the rest is waited for anew
      break;
    case Kind::kResized:
      size_ = event.size;
      AskPositionAfterResize(result, now);
      break;
    case Kind::kStopAsked: stop_due_ = true; break;
    case Kind::kContinued:
      // Drawn anew from the cursor's row at the terminal's size, whatever a
      // resize's report would have told.
      size_ = event.size;
      deadlines_.Clear(SessionDeadlines::kResizeReport);
      Show(result, painter_->RedrawHere(buffer_, size_.columns, size_.rows));
      break;
    case Kind::kHangUp:
      Finish(result, false, EditedAnswer::End::kHangUp);
      CompleteResult(result, now);
      return result;
    case Kind::kTime: break;
  }
  if (TakeKeys(result, now)) {
    // Everything read is dealt with: show it, unless more input is already
    // there (a paste is drawn once, when it is all in).
    if (deadlines_.Passed(SessionDeadlines::kResizeReport, now)) SettleResize(result, std::nullopt);
    if (!deadlines_.IsSet(SessionDeadlines::kResizeReport) && !event.input_waiting &&
        !AskNextProbePart(result, now))
      Show(result, painter_->Paint(buffer_));
  }
  CompleteResult(result, now);
  return result;
}

bool SessionStep::TakeKeys(Result& result, TimePoint now) {
  // The rest of a key cut short did not come in time: what came is taken
  // as it is.
  bool rest_overdue = deadlines_.Passed(SessionDeadlines::kKeyRest, now);
  if (rest_overdue) deadlines_.Clear(SessionDeadlines::kKeyRest);
  for (;;) {
    if (StopsNow(result, now)) return false;
    if (unread_.empty()) return true;
    if (after_carriage_return_ && unread_[0] == '\n') {
      unread_.erase(0, 1);  // the LF of a CR LF
      after_carriage_return_ = false;
      continue;
    }
    milliseconds wait{};
    const DecodedKey key = NextKey(rest_overdue, now, wait);
    rest_overdue = false;
    if (key.action == KeyAction::kNeedMore) {
      if (!deadlines_.IsSet(SessionDeadlines::kKeyRest))
        deadlines_.Set(SessionDeadlines::kKeyRest, now + wait);
      return true;
    }
    deadlines_.Clear(SessionDeadlines::kKeyRest);
    if (key.action == KeyAction::kIgnore && TakeReply(result, key.length, now)) continue;
    after_carriage_return_ = key.action == KeyAction::kEnter && unread_[key.length - 1] == '\r';
    const EditBuffer::Applied applied =
        buffer_.Apply(key.action, std::string_view(unread_).substr(0, key.length));
    unread_.erase(0, key.length);
    switch (applied.outcome) {
      case EditBuffer::Outcome::kEditing: painter_->Note(applied.change); break;
      case EditBuffer::Outcome::kRedraw:
        // The whole screen is drawn anew, at the terminal's size: a resize
        // whose report is still due has nothing left to tell.
        deadlines_.Clear(SessionDeadlines::kResizeReport);
        Show(result, painter_->ClearAndRedraw(buffer_, size_.columns, size_.rows));
        break;
      case EditBuffer::Outcome::kEnter:
        Finish(result, true, EditedAnswer::End::kEnter);
        return false;
      case EditBuffer::Outcome::kEndOfInput:
        Finish(result, false, EditedAnswer::End::kEndOfInput);
        return false;
    }
  }
}

DecodedKey SessionStep::NextKey(bool rest_overdue, TimePoint now, milliseconds& wait) {
  wait = kSequenceWait;
  if (rest_overdue && replies_.MayBeReply(unread_, now)) {
    // Over a slow link a reply may come in pieces: while one is due, the
    // rest of what may be it is waited for as long as the reply itself.
    wait = std::max(milliseconds(1), Until(replies_.Deadline(), now));
    return DecodedKey{};
  }
  if (const auto& late_tail_until = deadlines_.At(SessionDeadlines::kLateTail)) {
    const milliseconds left = Until(*late_tail_until, now);
    const DecodedKey tail = DecodeEscapeTail(unread_, keys_, left.count() > 0);
    if (tail.action == KeyAction::kNeedMore) {
      wait = left;
      return tail;
    }
    deadlines_.Clear(SessionDeadlines::kLateTail);
    if (tail.length > 0) return tail;
  }
  const DecodedKey key = DecodeKey(unread_, keys_, !rest_overdue);
  if (rest_overdue && key.action == KeyAction::kIgnore && key.length == 1 && unread_[0] == '\x1B')
    deadlines_.Set(SessionDeadlines::kLateTail, now + kLateTailWait);
  return key;
}

bool SessionStep::TakeReply(Result& result, std::size_t length, TimePoint now) {
  const AwaitedReplies::Taken reply = replies_.Take(std::string_view(unread_).substr(0, length), now);
  if (!reply.reply) return false;
  replies_changed_ = true;
  unread_.erase(0, length);
  if (reply.answers_changed) {
    // The terminal said what it is: that, not the environment, tells how it
    // draws.
    traits_ = TraitsFor(replies_.answers(), environment_);
    painter_->SetTraits(traits_);
  }
  if (reply.widths_changed) Show(result, painter_->SetWidths(buffer_, replies_.widths()));
  if (reply.position && deadlines_.IsSet(SessionDeadlines::kResizeReport))
    SettleResize(result, reply.position);
  return true;
}

bool SessionStep::StopsNow(Result& result, TimePoint now) {
  if (!stop_due_ || replies_.Due(now)) return false;
  stop_due_ = false;
  Show(result, painter_->LeaveBelow(buffer_));
  result.stop = true;
  return true;
}

bool SessionStep::AskNextProbePart(Result& result, TimePoint now) {
  const std::optional<std::size_t> part = replies_.PartDue(now);
  // In a window too narrow for the samples, the part waits for a wider one.
  if (!part || size_.columns < kProbeColumns) return false;
  // The samples are drawn where the prompt is, and drawn over with it in
  // the same write: no sample shows, and the answer is kept as edited.
  Show(result, painter_->DrawOverTop(buffer_, ProbeParts::Request(*part)));
  replies_.AskPart(now);
  replies_changed_ = true;
  return true;
}

void SessionStep::AskPositionAfterResize(Result& result, TimePoint now) {
  if (!replies_.AsksPosition()) {
    SettleResize(result, std::nullopt);
    return;
  }
  // Where the cursor stands now tells whether the terminal wrapped its rows
  // anew; nothing is drawn until it says, or the wait ends.
  result.write += kCursorPositionRequest;
  replies_.AskPosition(now);
  replies_changed_ = true;
  deadlines_.Set(SessionDeadlines::kResizeReport, now + kPositionWait);
}

void SessionStep::SettleResize(Result& result, std::optional<ScreenPoint> reported) {
  deadlines_.Clear(SessionDeadlines::kResizeReport);
  Show(result, painter_->Resize(buffer_, size_.columns, size_.rows, reported));
}

void SessionStep::Finish(Result& result, bool line_end, EditedAnswer::End end) {
  if (deadlines_.IsSet(SessionDeadlines::kResizeReport)) SettleResize(result, std::nullopt);
  result.parting = std::string();
  result.write += painter_->Finish(buffer_, line_end);
  result.answer = EditedAnswer{buffer_.text(), end};
  deadlines_.Clear(SessionDeadlines::kKeyRest);
}

void SessionStep::Show(Result& result, std::string bytes) {
  if (bytes.empty()) return;
  result.write += bytes;
  result.parting = painter_->PartingMove();
}

void SessionStep::CompleteResult(Result& result, TimePoint now) {
  if (stop_due_ && !result.answer) {
    // The stop waits for the replies due, and no longer.
    deadlines_.Set(SessionDeadlines::kStopAfterReplies,
                   std::max(now + milliseconds(1), replies_.Deadline()));
  } else {
    deadlines_.Clear(SessionDeadlines::kStopAfterReplies);
  }
  if (const auto parts_from = replies_.PartsFrom(now))
    deadlines_.Set(SessionDeadlines::kProbeParts, *parts_from);
  else
    deadlines_.Clear(SessionDeadlines::kProbeParts);
  if (!result.answer) result.deadline = deadlines_.Earliest();
  if (replies_changed_) {
    replies_changed_ = false;
    result.replies_due_changed = true;
    result.replies_due_until = RepliesDueUntil(now);
  }
}

void SessionStep::TakeAfterLastAnswer(std::string_view bytes, TimePoint now) {
  unread_ += bytes;
  while (replies_.Due(now) && !unread_.empty()) {
    const DecodedKey key = DecodeKey(unread_, keys_, true);
    if (key.action == KeyAction::kNeedMore) return;
    replies_.Take(std::string_view(unread_).substr(0, key.length), now);
    unread_.erase(0, key.length);
  }
}

std::optional<SessionStep::TimePoint> SessionStep::RepliesDueUntil(TimePoint now) const {
  if (!replies_.Due(now)) return std::nullopt;
  return replies_.Deadline();
}

}  // namespace ccommit
