#pragma once

#include <compare>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "text/grapheme.hpp"

namespace ccommit {

// A cell of the terminal, counted from the row where the prompt starts.
struct ScreenPoint {
  std::size_t row = 0;
  std::size_t column = 0;
  auto operator<=>(const ScreenPoint&) const = default;
};

// Where one grapheme is drawn: from `start` up to, not including, `end`.
// `end` is where the next grapheme would go; a full row moves it to the
// start of the next one.
struct Placement {
  ScreenPoint start;
  ScreenPoint end;
};

// Places a grapheme (`bytes`, described by `grapheme`) after `at` on rows of
// `width` columns the way a terminal draws it: a character that does not
// fit in what is left of the row goes to the next one, leaving the rest of
// the row empty; an escaped form is plain ASCII and runs on over the row's
// end; a grapheme of several code points that take columns (a flag, an
// emoji with a skin tone) is laid out code point by code point, as
// terminals fill cells, and may be split over two rows; a code point wider
// than the whole row takes a row of its own.
Placement PlaceGrapheme(ScreenPoint at, std::string_view bytes, const Grapheme& grapheme,
                        std::size_t width);

// The layout of a prompt and an answer on rows of a given width, with the
// answer starting where the prompt ends. Finding a point costs work in
// proportion to the distance from the nearest checkpoint before it, not to
// the length of the answer: the checkpoints (every few hundred bytes) are
// kept as long as the text before them is unchanged.
class LineLayout {
 public:
  struct Located {
    std::size_t offset = 0;  // a grapheme boundary of the answer
    ScreenPoint point;       // where drawing goes on after the bytes before it
  };

  LineLayout(std::string_view prompt, std::size_t width);

  std::size_t width() const { return width_; }
  std::string_view prompt() const { return prompt_; }
  ScreenPoint prompt_end() const { return checkpoints_.front().point; }

  // The answer changed at offsets after `from` (a boundary before and after
  // the change).
  void Invalidate(std::size_t from);

  // Where drawing goes on after the answer's bytes before `offset`.
  ScreenPoint PointAt(std::string_view answer, std::size_t offset);
  // Where the cursor is shown at `offset`: where the grapheme there starts
  // (on the next row, when a wide one does not fit).
  ScreenPoint CursorAt(std::string_view answer, std::size_t offset);
  // The first grapheme of the answer that is drawn on row `row` or later,
  // or the end of the answer.
  Located FirstReaching(std::string_view answer, std::size_t row);

 private:
  static constexpr std::size_t kCheckpointSpacing = 256;

  // Walks from the best checkpoint until `stop(offset, placement)` says so
  // or the answer ends; returns where it stopped.
  template <class Stop>
  Located Walk(std::string_view answer, std::size_t checkpoint, Stop stop);

  std::string prompt_;
  std::size_t width_;
  std::vector<Located> checkpoints_;  // checkpoints_[0] is the answer's start
};

}  // namespace ccommit
