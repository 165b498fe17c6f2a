#include "editor/width_probe.hpp"

#include <iterator>

#include "editor/control_sequences.hpp"

namespace ccommit {
namespace {

// The highest modifier of a function key: a key ESC [ 1 ; m R has row 1
// and a column from 2 to this.
constexpr std::size_t kLastKeyModifier = 16;

bool MayBeKey(const TerminalReply& report) {
  return report.row == 1 && report.column >= 2 && report.column <= kLastKeyModifier;
}

}  // namespace

void AppendProbeMark(std::string& out, std::size_t column) {
  out += '\r';
  AppendCursorForward(out, column - 1);
  out += kCursorPositionRequest;
}

void AppendProbeSamples(std::string& out, std::size_t first, std::size_t last) {
  for (std::size_t i = first; i < last; ++i) {
    out += '\r';
    out += kWidthSamples[i];
    out += kCursorPositionRequest;
  }
}

std::optional<std::size_t>& SampleColumns(MeasuredColumns& measured, std::size_t sample) {
  std::optional<std::size_t>* const classes[] = {
      &measured.ambiguous,     &measured.selected_emoji, &measured.wide_pictograph,
      &measured.with_modifier, &measured.joined,         &measured.flag};
  constexpr std::size_t kClasses = std::size(classes);
  static_assert(kClasses + kPictographVersionCount == kWidthSampleCount);
  if (sample < kClasses) return *classes[sample];
  return measured.added_pictograph[sample - kClasses];
}

std::string WidthProbe::Request(const ProbeMarks& marks) {
  std::string out;
  AppendProbeMark(out, marks.start);
  AppendProbeSamples(out, 0, kFirstSamples);
  AppendProbeMark(out, marks.end);
  out += '\r';
  out += kEraseToEndOfLine;
  out += kDeviceAttributesRequest;
  return out;
}

bool WidthProbe::Take(const TerminalReply& reply) {
  if (fenced_) return false;
  switch (reply.kind) {
    case TerminalReply::Kind::kCursorPosition: return TakePosition(reply);
    case TerminalReply::Kind::kModeReport:
      // Before this run's reports, an earlier run's; after them, a part's.
      return reply.mode == kGraphemeClusterMode && !measured();
    case TerminalReply::Kind::kDeviceAttributes: return TakeFence();
    case TerminalReply::Kind::kSecondaryAttributes:
    case TerminalReply::Kind::kTerminalVersion:
      return false;  // what the terminal is: not a measure
  }
  return false;
}

bool WidthProbe::TakePosition(const TerminalReply& reply) {
  switch (stage_) {
    case Stage::kBeforeStart:
      if (reply.column != marks_.start) return MayBeKey(reply) ? false : TakeOthers();
      Start(reply.row);
      return true;
    case Stage::kSamples:
      if (reply.row != row_) {
        if (MayBeKey(reply)) return false;
        // An earlier run's report at this run's start column was taken for
        // this run's start mark: this one may be it.
        if (reply.column == marks_.start) Start(reply.row);
        return TakeOthers();
      }
      if (reports_ < kSamples) {
        // Drawn from the first column, a sample ends at its width plus one.
        columns_[reports_++] = reply.column >= 1 ? std::optional(reply.column - 1) : std::nullopt;
        return true;
      }
      if (reply.column == marks_.end) {
        stage_ = Stage::kMeasured;
        return true;
      }
      // A report more than there are samples: which one came twice is
      // unknown, so none of them is used.
      StartOver();
      return TakeOthers();
    case Stage::kMeasured: return false;
  }
  return false;
}

bool WidthProbe::TakeFence() {
  if (measured() || (stage_ == Stage::kBeforeStart && !others_)) {
    fenced_ = true;
    return true;
  }
  // An earlier run's fence, or this run's with a report lost: this run's
  // replies, if still to come, are waited for until the wait ends.
  StartOver();
  others_ = false;
  return true;
}

void WidthProbe::Start(std::size_t row) {
  StartOver();
  stage_ = Stage::kSamples;
  row_ = row;
}

void WidthProbe::StartOver() {
  stage_ = Stage::kBeforeStart;
  reports_ = 0;
  columns_ = {};
}

bool WidthProbe::TakeOthers() {
  others_ = true;
  return true;
}

MeasuredColumns WidthProbe::Measured() const {
  MeasuredColumns columns;
  if (!measured()) return columns;
  for (std::size_t i = 0; i < kSamples; ++i) SampleColumns(columns, i) = columns_[i];
  return columns;
}

ExplainedMeasures ExplainProbeAnswer(const MeasuredColumns& measured,
                                     std::optional<std::size_t> cluster_mode) {
  ExplainedMeasures explained = ExplainMeasures(measured);
  // A terminal that keeps grapheme clusters together draws a flag whole.
  TerminalWidths& widths = explained.widths;
  const bool clusters = cluster_mode && (*cluster_mode == 1 || *cluster_mode == 3);
  if (clusters && !widths.flag.whole && widths.flag.columns == 1) widths.flag = {true, 2};
  return explained;
}

}  // namespace ccommit
