#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "editor/terminal_reply.hpp"
#include "editor/terminal_widths.hpp"
#include "editor/width_probe.hpp"

namespace ccommit {

// What the width probe's first write (width_probe.hpp) leaves to ask, in
// parts: the other samples a few at a time, then the grapheme cluster mode
// (DECRQM 2027) and what the terminal is (XTVERSION, DA2). A terminal
// answers only so much to one write: libvterm (Emacs vterm) keeps at most
// 64 bytes of the replies to one read of its input and drops or cuts the
// rest, and a reply cut short could take the keys typed after it for its
// own rest. Each part's replies fit in 64 bytes as libvterm words them (a
// position report of a row below 1000 in at most 9 bytes).
//
// A part ends with a position report at its own end mark, a column no
// sample's report can give: it counts only when exactly as many reports as
// it has samples, all of the end mark's row, came before it. The first part
// is written once the first write's own reports are in, and each other
// once the one before it ended, so no two parts reach the terminal in one
// read, and every reply after the first write's end mark is this run's (a
// terminal answers in order). A part that does not count stops the asking:
// what it and the parts after it would have measured keeps its default,
// never a measure paired with the wrong sample.
class ProbeParts {
 public:
  // Samples in one part: 5 reports and the end mark's, 54 bytes at most.
  static constexpr std::size_t kSamplesPerPart = 5;
  static constexpr std::size_t kSampleParts =
      (kWidthSampleCount - WidthProbe::kFirstSamples + kSamplesPerPart - 1) / kSamplesPerPart;
  // The sample parts, then the one that asks what the terminal is.
  static constexpr std::size_t kParts = kSampleParts + 1;

  // What the first write measured.
  explicit ProbeParts(const MeasuredColumns& first) : measured_(first) {}

  // What to write for part `part`, from the first column of a row of at
  // least kProbeColumns: the samples drawn from there, each followed by a
  // position request, then the part's end mark asked; the cursor ends at
  // the row's first column, and the row still shows what was drawn, for
  // the caller to erase.
  static std::string Request(std::size_t part);

  // The part to write next: none while one is owed, after the last, or
  // once one did not count.
  std::optional<std::size_t> Next() const;
  // The next part was written.
  void Asked();
  // Whether a part was written whose end mark has not come.
  bool owed() const { return owed_; }
  // Takes `reply` when the part owed asked for it: true then.
  bool Take(const TerminalReply& reply);
  // What the first write and the parts that counted measured.
  const MeasuredColumns& measured() const { return measured_; }
  std::optional<std::size_t> cluster_mode() const { return cluster_mode_; }

  // A part's end mark: past every sample's report (the widest sample, a
  // family split with its joiners shown as six columns each, ends at 19),
  // within the narrowest row probed.
  static constexpr std::size_t EndMark(std::size_t part) { return 20 + part; }

 private:
  // The samples of part `part`: [first, last).
  static std::size_t FirstSample(std::size_t part);
  static std::size_t LastSample(std::size_t part);
  // The end mark of the part owed came.
  void End(std::size_t row);

  std::size_t next_ = 0;
  bool owed_ = false;
  bool failed_ = false;
  std::size_t reports_ = 0;  // of the part owed, so far
  bool one_row_ = true;      // they were all of one row
  std::size_t row_ = 0;      // the first one's
  std::array<std::optional<std::size_t>, kSamplesPerPart> columns_{};
  std::optional<std::size_t> part_cluster_mode_;
  MeasuredColumns measured_;
  std::optional<std::size_t> cluster_mode_;
};

}  // namespace ccommit
