/*
 * Asks for the remaining width samples one part at a time and matches the replies to them. The
 * caller writes Request for the part Next names, then calls Asked, which clears the per-part state
 * that Take fills. The end mark's column makes Take call End, which either commits the part and
 * advances, or sets failed_, which stops Next for good.
 */
#include "editor/probe_parts.hpp"

#include <algorithm>

#include "editor/control_sequences.hpp"

namespace ccommit {

// Marks grow with the part number, so checking the last one covers them all.
static_assert(ProbeParts::EndMark(ProbeParts::kParts - 1) <= kProbeColumns);

std::size_t ProbeParts::FirstSample(std::size_t part) {
  // kSampleParts is rounded up, so for the final part both bounds clamp to kWidthSampleCount and
  // its sample range is empty.
  return std::min(WidthProbe::kFirstSamples + part * kSamplesPerPart, kWidthSampleCount);
}

std::size_t ProbeParts::LastSample(std::size_t part) {
  return std::min(FirstSample(part) + kSamplesPerPart, kWidthSampleCount);
}

std::string ProbeParts::Request(std::size_t part) {
  std::string out;
  AppendProbeSamples(out, FirstSample(part), LastSample(part));
  if (part == kSampleParts) {
    // What the terminal is: it answers for itself, as its environment,
    // inherited, may not.
    out += kGraphemeClusterModeRequest;
    out += kTerminalVersionRequest;
    out += kSecondaryAttributesRequest;
  }
  AppendProbeMark(out, EndMark(part));
  out += '\r';
  return out;
}

std::optional<std::size_t> ProbeParts::Next() const {
  if (owed_ || failed_ || next_ >= kParts) return std::nullopt;
  return next_;
}

void ProbeParts::Asked() {
  owed_ = true;
  reports_ = 0;
  one_row_ = true;
  columns_ = {};
  part_cluster_mode_.reset();
}

bool ProbeParts::Take(const TerminalReply& reply) {
  if (!owed_) return false;
  switch (reply.kind) {
    case TerminalReply::Kind::kCursorPosition:
      if (reply.column == EndMark(next_)) {
        End(reply.row);
        return true;
      }
      if (reports_ == 0) row_ = reply.row;
      one_row_ = one_row_ && reply.row == row_;
      // Drawn from the first column, a sample ends at its width plus one.
      if (reports_ < kSamplesPerPart && reply.column >= 1) columns_[reports_] = reply.column - 1;
      // Counted even when columns_ is full, so a sixth report makes End reject the part.
      ++reports_;
      return true;
    case TerminalReply::Kind::kModeReport:
      if (reply.mode != kGraphemeClusterMode) return false;
      part_cluster_mode_ = reply.value;
      return true;
    case TerminalReply::Kind::kDeviceAttributes:
    case TerminalReply::Kind::kSecondaryAttributes:
    case TerminalReply::Kind::kTerminalVersion: return false;
  }
  return false;
}

void ProbeParts::End(std::size_t row) {
  owed_ = false;
  const std::size_t first = FirstSample(next_);
  const std::size_t samples = LastSample(next_) - first;
  // With no reports, row_ was not set for this part, so it is not compared.
  if (reports_ != samples || !one_row_ || (reports_ > 0 && row != row_)) {
    failed_ = true;
    return;
  }
  for (std::size_t i = 0; i < samples; ++i) SampleColumns(measured_, first + i) = columns_[i];
  if (part_cluster_mode_) cluster_mode_ = part_cluster_mode_;
  ++next_;
}

}  // namespace ccommit
