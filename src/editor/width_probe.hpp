#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "editor/terminal_reply.hpp"
#include "editor/terminal_widths.hpp"

namespace ccommit {

// Asks the terminal, once, how wide it draws the characters that terminals
// disagree on: a cursor position request (DSR 6, answered by CPR) from the
// start of the cursor's row first, then each sample drawn from there and
// followed by a cursor position request, whose reply tells how far it took
// the cursor (kWidthSamples: one
// of each class, and a pictograph of each Unicode version that added wide
// ones, which tells how old the terminal's width table is); then the row is
// erased (EL), the grapheme cluster mode is asked for (DECRQM 2027), and a
// device attributes request (DA1), which every terminal answers, fences the
// lot: once its reply is in, nothing more of the probe comes. The sequences
// are those of control_sequences.hpp.
//
// The first report must be of the first column and the samples' of its row:
// a key that reads like a report (ESC [ 1 ; 2 R is a modified F3 in some
// terminals, never of the first column) is not taken for one.
class WidthProbe {
 public:
  // What to write, at the start of an empty row of the tool's own, in one
  // write: the samples are drawn and erased before the terminal shows them.
  static std::string Request();

  // Takes `reply` when it belongs to the probe: true then.
  bool Take(const TerminalReply& reply);
  // Whether every sample's report has come: the widths are known then,
  // whether or not the fence ever comes.
  bool measured() const { return reports_ == kSamples; }
  // Whether the fence's reply has come.
  bool answered() const { return fenced_; }
  // Whether the terminal answers cursor position requests: known once the
  // probe is answered.
  bool reports_positions() const { return reports_ > 0; }
  // The columns that the replies told for each sample.
  MeasuredColumns Measured() const;
  // The widths that the replies tell of, defaults where they told nothing
  // or what no way of drawing explains, and the measures left unexplained.
  ExplainedMeasures Explained() const;
  TerminalWidths Widths() const { return Explained().widths; }

 private:
  static constexpr std::size_t kSamples = kWidthSampleCount;
  // The samples of MeasuredColumns' classes, before the versions' ones.
  static constexpr std::size_t kClassSamples = kSamples - kPictographVersionCount;

  std::optional<std::size_t> row_;  // of the first report, once it is in
  std::size_t reports_ = 0;         // the samples' reports taken
  std::array<std::optional<std::size_t>, kSamples> columns_;
  std::optional<std::size_t> cluster_mode_;
  bool fenced_ = false;
};

}  // namespace ccommit
