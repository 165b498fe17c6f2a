#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "editor/terminal_reply.hpp"
#include "editor/terminal_widths.hpp"

namespace ccommit {

// The width probe (width_probe.hpp) asked again in small parts, for a
// terminal that answers only so much to one write: libvterm (Emacs vterm,
// Vim's terminal) keeps at most 64 bytes of replies to one read of its
// input and drops the rest, so of the probe's replies only the first few
// come. Each part's replies fit in 64 bytes as libvterm words them (a
// position report of a row below 1000 in at most 9, its DA1 in 8): a few
// samples with a position request after each, or the grapheme cluster mode,
// the terminal's version and kind; and DA1 last, the part's fence. A part is
// written only once the one before it is fenced, so no two parts reach the
// terminal in one read.
//
// Parts are asked only after this run's own start mark came, and the
// probe's replies that a terminal still owes come before a part's: a part
// counts only when exactly as many reports as it has samples, all of one
// row, came before its fence. One that does not stops the asking: what it
// and the parts after it would have measured keeps its default, never a
// measure paired with the wrong sample.
class ProbeParts {
 public:
  // Samples in one part: 5 reports and a DA1, 53 bytes at most.
  static constexpr std::size_t kSamplesPerPart = 5;
  static constexpr std::size_t kSampleParts =
      (kWidthSampleCount + kSamplesPerPart - 1) / kSamplesPerPart;
  // The sample parts, then the one that asks what the terminal is.
  static constexpr std::size_t kParts = kSampleParts + 1;

  // What to write for part `part`, from the first column of a row of at
  // least kProbeColumns: the samples drawn from there, each followed by a
  // position request; the cursor ends at that column, and the row still
  // shows the last sample drawn, for the caller to erase.
  static std::string Request(std::size_t part);

  // The part to write next: none while one is owed, after the last, or
  // once one failed.
  std::optional<std::size_t> Next() const;
  // The next part was written.
  void Asked();
  // Whether a part was written whose fence has not come.
  bool owed() const { return owed_; }
  // Takes `reply` when the part owed asked for it: true then.
  bool Take(const TerminalReply& reply);
  // What the parts that counted measured, each sample only once its part
  // is in whole.
  const MeasuredColumns& measured() const { return measured_; }
  std::optional<std::size_t> cluster_mode() const { return cluster_mode_; }

 private:
  // The samples of part `part`: [first, last).
  static std::size_t FirstSample(std::size_t part);
  static std::size_t LastSample(std::size_t part);
  // The fence of the part owed came: the part counts, or the asking stops.
  void Fence();

  std::size_t next_ = 0;
  bool owed_ = false;
  bool failed_ = false;
  std::size_t reports_ = 0;      // of the part owed, so far
  bool one_row_ = true;          // they were all of one row
  std::size_t row_ = 0;          // the first one's
  std::array<std::optional<std::size_t>, kSamplesPerPart> columns_{};
  std::optional<std::size_t> part_cluster_mode_;
  MeasuredColumns measured_;
  std::optional<std::size_t> cluster_mode_;
};

}  // namespace ccommit
