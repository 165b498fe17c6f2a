#include "editor/awaited_replies.hpp"

#include <algorithm>
#include <utility>

#include "editor/terminal_reply.hpp"

namespace ccommit {

void AwaitedReplies::AskWidths(TimePoint now, const ProbeMarks& marks) {
  probe_.emplace(marks);
  probe_until_ = now + kReplyWait;
}

void AwaitedReplies::AskPosition(TimePoint now) { positions_.push_back(now + kReplyWait); }

std::optional<std::size_t> AwaitedReplies::PartDue(TimePoint now) const {
  // A position report owed comes before a part's, asked after it.
  if (PositionsDue(now)) return std::nullopt;
  return PartWanted();
}

void AwaitedReplies::AskPart(TimePoint now) {
  parts_->Asked();
  part_until_ = now + kReplyWait;
}

std::optional<AwaitedReplies::TimePoint> AwaitedReplies::PartsFrom(TimePoint now) const {
  if (PositionsDue(now) && PartWanted()) return positions_.back();
  return std::nullopt;
}

void AwaitedReplies::Forget(TimePoint now) {
  // A probe past its wait is no longer waited for, but its replies are
  // still this run's when they come (over a slow link): still taken.
  while (!positions_.empty() && now >= positions_.front()) positions_.pop_front();
}

AwaitedReplies::Taken AwaitedReplies::Take(std::string_view sequence, TimePoint now) {
  Forget(now);
  Taken taken;
  const std::optional<TerminalReply> reply = ParseTerminalReply(sequence);
  if (!reply) return taken;
  if ((probe_ || parts_) && TakeAnswer(*reply)) {
    taken.reply = true;
    taken.answers_changed = true;
    return taken;
  }
  // A late probe's replies never take a position report owed after it.
  const bool probe_takes = probe_ && (ProbeDue(now) || positions_.empty());
  if (probe_takes && probe_->Take(*reply)) {
    taken.reply = true;
    if (probe_->measured() && !parts_) {
      parts_.emplace(probe_->Measured());
      Use(probe_->Explained(), probe_->Measured(), taken);
    }
    if (probe_->answered()) {
      reports_positions_ = probe_->reports_positions();
      probe_.reset();
    }
    return taken;
  }
  if (PartTakes(now) && parts_->Take(*reply)) {
    taken.reply = true;
    if (!parts_->owed())
      Use(ExplainProbeAnswer(parts_->measured(), parts_->cluster_mode()), parts_->measured(), taken);
    return taken;
  }
  // The probe was asked first: a position report before all of its own is
  // a key.
  if (ProbeDue(now) && !probe_->measured()) return taken;
  if (reply->kind != TerminalReply::Kind::kCursorPosition || positions_.empty()) return taken;
  taken.reply = true;
  positions_.pop_front();
  if (positions_.empty() && reply->row > 0 && reply->column > 0)
    taken.position = ScreenPoint{reply->row - 1, reply->column - 1};
  return taken;
}

void AwaitedReplies::Use(ExplainedMeasures explained, const MeasuredColumns& measured,
                         Taken& taken) {
  taken.widths_changed = explained.widths != widths_;
  widths_ = explained.widths;
  measured_ = measured;
  unexplained_ = std::move(explained.unexplained);
}

bool AwaitedReplies::TakeAnswer(const TerminalReply& reply) {
  switch (reply.kind) {
    case TerminalReply::Kind::kTerminalVersion: answers_.version = reply.version; return true;
    case TerminalReply::Kind::kSecondaryAttributes: answers_.kind = reply.terminal_kind; return true;
    default: return false;
  }
}

bool AwaitedReplies::MayBeReply(std::string_view partial, TimePoint now) const {
  if (!Due(now) || partial.empty() || partial[0] != '\x1b') return false;
  if (partial.size() == 1) return true;
  if (partial[1] == 'P') {
    // The terminal's version: printable text, and the ESC of its end.
    for (std::size_t i = 2; i < partial.size(); ++i) {
      const char c = partial[i];
      if (!((c >= 0x20 && c <= 0x7E) || (c == '\x1b' && i + 1 == partial.size()))) return false;
    }
    return true;
  }
  if (partial[1] != '[') return false;
  // What replies are made of before their final byte.
  for (const char c : partial.substr(2))
    if (!((c >= '0' && c <= '9') || c == ';' || c == '?' || c == '$' || c == '>')) return false;
  return true;
}

bool AwaitedReplies::Due(TimePoint now) const {
  return ProbeDue(now) || PositionsDue(now) || (PartOwed() && now < part_until_);
}

AwaitedReplies::TimePoint AwaitedReplies::Deadline() const {
  TimePoint until{};
  if (probe_) until = probe_until_;
  if (PartOwed() && part_until_ > until) until = part_until_;
  if (!positions_.empty() && positions_.back() > until) until = positions_.back();
  return until;
}

}  // namespace ccommit
