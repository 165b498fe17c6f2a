#include "editor/width_probe.hpp"

#include "editor/control_sequences.hpp"

namespace ccommit {

std::string WidthProbe::Request() {
  std::string out = "\r";
  out += kCursorPositionRequest;
  for (std::string_view sample : kWidthSamples) {
    out += '\r';
    out += sample;
    out += kCursorPositionRequest;
  }
  out += '\r';
  out += kEraseToEndOfLine;
  out += kGraphemeClusterModeRequest;
  out += kDeviceAttributesRequest;
  return out;
}

bool WidthProbe::Take(const TerminalReply& reply) {
  if (fenced_) return false;
  switch (reply.kind) {
    case TerminalReply::Kind::kCursorPosition:
      if (!row_) {
        if (reply.column != 1) return false;
        row_ = reply.row;
        return true;
      }
      if (reports_ >= kSamples || reply.row != *row_) return false;
      // Drawn from the first column, a sample ends at its width plus one.
      if (reply.column >= 1) columns_[reports_] = reply.column - 1;
      ++reports_;
      return true;
    case TerminalReply::Kind::kModeReport:
      if (reply.mode != kGraphemeClusterMode) return false;
      cluster_mode_ = reply.value;
      return true;
    case TerminalReply::Kind::kDeviceAttributes:
      fenced_ = true;
      return true;
  }
  return false;
}

MeasuredColumns WidthProbe::Measured() const {
  MeasuredColumns measured{columns_[0], columns_[1], columns_[2], columns_[3], columns_[4],
                           columns_[5]};
  for (std::size_t i = 0; i < kPictographVersionCount; ++i)
    measured.added_pictograph[i] = columns_[kClassSamples + i];
  return measured;
}

ExplainedMeasures WidthProbe::Explained() const {
  ExplainedMeasures explained = ExplainMeasures(Measured());
  // A terminal that keeps grapheme clusters together draws a flag whole.
  TerminalWidths& widths = explained.widths;
  const bool clusters = cluster_mode_ && (*cluster_mode_ == 1 || *cluster_mode_ == 3);
  if (clusters && !widths.flag.whole && widths.flag.columns == 1) widths.flag = {true, 2};
  return explained;
}

}  // namespace ccommit
