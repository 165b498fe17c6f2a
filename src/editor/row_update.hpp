#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "editor/screen_frame.hpp"

namespace ccommit {

// The cheapest way found to turn a row of the screen that shows one set of
// cells into one that shows another: write from the first cell that
// differs, or first have the terminal move what follows sideways
// (inserting or deleting cells there) and write only what came in; then
// erase what is left after the new row's end.
struct RowUpdate {
  enum class Kind {
    kNone,    // the rows are the same
    kWrite,   // write the cells, no shift
    kInsert,  // insert `count` blank cells at `at` (ICH, ESC [ n @), then write
    kDelete,  // delete `count` cells at `at` (DCH, ESC [ n P), then write
  };
  // Cells [from, to) of the new row, written where they go.
  struct Span {
    std::size_t from = 0;
    std::size_t to = 0;
    bool empty() const { return from >= to; }
    bool operator==(const Span&) const = default;
  };

  Kind kind = Kind::kNone;
  std::size_t at = 0;
  std::size_t count = 0;
  std::array<Span, 2> writes;             // in this order; empty ones are skipped
  std::optional<std::size_t> erase_from;  // EL 0 (ESC [ K) from there
  bool operator==(const RowUpdate&) const = default;
};

// Which characters a terminal draws right after insert or delete character
// (ICH, DCH) moved them along a row; a row whose update would move others
// is written again from the change instead.
enum class Shifting {
  kAll,
  kNarrowOnly,  // kitty and Vim's terminal draw a wide one twice, or lose half of it
  // Emacs term leaves a character's zero-width parts behind; and where a
  // cursor move leads it to the column right after such parts, what it
  // writes or erases there takes them away, so a row's update that starts
  // there starts at the character before instead.
  // Workaround(marks-left-by-shift): the tests' model does not draw so; the
  // emulator cases with marks (emoji_e_combining_acute) in emacs-term:default.
  kNone,
};

// `old` and `next` hold the same number of cells, the row's width.
RowUpdate PlanRowUpdate(const FrameRow& old, const FrameRow& next,
                        Shifting shifting = Shifting::kAll);

}  // namespace ccommit
