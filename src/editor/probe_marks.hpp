#pragma once

#include <cstddef>
#include <cstdint>

namespace ccommit {

// Where a run's width probe takes the two reports that enclose its
// samples' (width_probe.hpp): the cursor is moved right from the row's
// first column to each mark's column before its position is asked. A run
// picks its own pair, so that the replies a terminal still owes an earlier
// run (one that stopped waiting for them) are not taken for this run's:
// their marks differ, but for one run in kMarkPairs.
struct ProbeMarks {
  // The columns, counted from 1, in kFirstMarkColumn..kLastMarkColumn.
  std::size_t start = kFirstMarkColumn;  // reported before the samples
  std::size_t end = kFirstMarkColumn;    // reported after them

  // Past every modified F3 key (ESC [ 1 ; 2..16 R reads like a report of
  // row 1), so that no key is taken for a mark.
  static constexpr std::size_t kFirstMarkColumn = 17;
  // Within the narrowest terminal the editor probes (24 columns): the
  // cursor stops at the right margin, where every mark would look alike.
  static constexpr std::size_t kLastMarkColumn = 24;
  static constexpr std::size_t kMarkColumns = kLastMarkColumn - kFirstMarkColumn + 1;
  static constexpr std::size_t kMarkPairs = kMarkColumns * kMarkColumns;

  bool operator==(const ProbeMarks&) const = default;
};

// The marks that `seed` picks, any seed giving a valid pair.
ProbeMarks ProbeMarksFrom(std::uint64_t seed);

// This run's marks: picked once, from the process id and the clock.
ProbeMarks RunProbeMarks();

}  // namespace ccommit
