#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <string_view>
#include <vector>

#include "editor/line_layout.hpp"
#include "editor/probe_marks.hpp"
#include "editor/probe_parts.hpp"
#include "editor/terminal_profiles.hpp"
#include "editor/terminal_widths.hpp"
#include "editor/width_probe.hpp"

namespace ccommit {

// What the editor has asked the terminal and not heard back yet, in the
// order asked, each until its deadline. The editor feeds it every whole
// escape sequence it reads that has no meaning as a key, and the time; it
// answers whether the sequence was a reply asked for and what the reply
// tells. It reads no clock and no descriptor of its own.
//
// Replies come in the order asked, all of one request together; keys may
// come before, between or after them, and so may the replies owed to an
// earlier run that stopped waiting for them. A key that reads like a reply
// (a modified F3 is ESC [ 1 ; 2 R in some terminals, like a cursor position
// report) is told apart by what the reply must say: the width probe's
// reports are enclosed by two of this run's own marks, and are of the first
// mark's row (width_probe.hpp); an earlier run's are taken but not used.
// A request not answered by its deadline is no longer waited for, so that
// a reply lost (or answered while the terminal was someone else's) never
// holds up the ones asked after it; a position request's is forgotten. The
// width probe's replies, which its marks tell from anything else, are
// still taken when they come late (over a slow link), and used, unless a
// position report is owed since.
//
// What the probe's first write leaves to ask is asked in parts
// (probe_parts.hpp) once its reports are in: PartDue tells the part to
// write, once the one before has ended and no position report is owed.
// Each part is due for kReplyWait, and taken when late as the probe is.
class AwaitedReplies {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  // How long after asking a reply may still come.
  static constexpr std::chrono::milliseconds kReplyWait{500};

  // The width probe (WidthProbe::Request) with `marks` was written at `now`.
  void AskWidths(TimePoint now, const ProbeMarks& marks = RunProbeMarks());
  // A cursor position request was written at `now`.
  void AskPosition(TimePoint now);
  // The part of the probe to write now (ProbeParts::Request), if any.
  std::optional<std::size_t> PartDue(TimePoint now) const;
  // The part that PartDue told was written at `now`.
  void AskPart(TimePoint now);
  // When to see again whether a part is due: the end of the wait for a
  // position report that holds up a part; none when nothing but a reply
  // can make a part due.
  std::optional<TimePoint> PartsFrom(TimePoint now) const;

  struct Taken {
    bool reply = false;          // the sequence was a reply asked for
    bool widths_changed = false; // widths() tells more than before
    // The cursor position that the last position request asked for, counted
    // from 0, once its reply is in.
    std::optional<ScreenPoint> position;
    bool answers_changed = false;  // answers() tells more than before
  };
  // Takes the whole escape sequence `sequence`, read at `now`.
  Taken Take(std::string_view sequence, TimePoint now);

  // Whether `partial`, the start of an escape sequence whose rest is late,
  // may be a reply still due at `now`: its rest is then waited for until
  // Deadline() rather than the short wait of a key's.
  bool MayBeReply(std::string_view partial, TimePoint now) const;
  // Whether a reply asked for is still due at `now`.
  bool Due(TimePoint now) const;
  // Until when the replies still due may come.
  TimePoint Deadline() const;
  // Whether asking where the cursor is can be answered: unless the probe
  // found that the terminal does not report positions.
  bool AsksPosition() const { return reports_positions_; }
  // How the terminal draws, as far as the probe has told.
  const TerminalWidths& widths() const { return widths_; }
  // What the probe measured so far, and which of its measures no way of
  // drawing explains (their classes keep the defaults in widths()).
  const MeasuredColumns& measured() const { return measured_; }
  // What the terminal said it is, in answer to the probe.
  const TerminalAnswers& answers() const { return answers_; }
  const std::vector<UnexplainedMeasure>& unexplained() const { return unexplained_; }

 private:
  void Forget(TimePoint now);
  // Takes what the terminal says it is; false for any other reply.
  bool TakeAnswer(const TerminalReply& reply);
  bool ProbeDue(TimePoint now) const { return probe_ && now < probe_until_; }
  bool PositionsDue(TimePoint now) const { return !positions_.empty() && now < positions_.back(); }
  // The part to write next, whatever position report is owed.
  std::optional<std::size_t> PartWanted() const { return parts_ ? parts_->Next() : std::nullopt; }
  bool PartOwed() const { return parts_ && parts_->owed(); }
  // Whether a part owed takes the replies at `now`: a late one's never take
  // a position report owed after it.
  bool PartTakes(TimePoint now) const {
    return PartOwed() && (now < part_until_ || positions_.empty());
  }
  // The widths are now as `explained` says, of `measured`.
  void Use(ExplainedMeasures explained, const MeasuredColumns& measured, Taken& taken);

  std::optional<WidthProbe> probe_;
  TimePoint probe_until_;
  std::optional<ProbeParts> parts_;  // once the probe's first reports are in
  TimePoint part_until_;             // the wait for the part owed
  std::deque<TimePoint> positions_;  // the deadlines of position requests, oldest first
  TerminalWidths widths_;
  MeasuredColumns measured_;
  std::vector<UnexplainedMeasure> unexplained_;
  TerminalAnswers answers_;
  bool reports_positions_ = true;
};

}  // namespace ccommit
