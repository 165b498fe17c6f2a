#pragma once

#include <compare>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "editor/terminal_widths.hpp"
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
// `width` columns the way a terminal that draws as `widths` says does: a
// character that does not fit in what is left of the row goes to the next
// one, leaving the rest of the row empty; an escaped form is plain ASCII
// and runs on over the row's end (also the form of a text grapheme that
// the terminal draws as nothing: see ShownGrapheme); an emoji sequence that the terminal
// draws code point by code point (a flag, an emoji with a skin tone, in
// most terminals) fills cells as the terminal does, and may be split over
// two rows; a code point wider than the whole row takes a row of its own.
Placement PlaceGrapheme(ScreenPoint at, std::string_view bytes, const Grapheme& grapheme,
                        const TerminalWidths& widths, std::size_t width);

// Places one code point of `columns` (> 0) after `at`, as PlaceGrapheme
// does.
Placement PlaceCell(ScreenPoint at, std::size_t columns, std::size_t width);

// Places a text grapheme that takes columns as PlaceGrapheme does, and
// calls `cell(start, bytes, columns)` for each part of it that a terminal
// puts in cells of its own: the whole grapheme, or, for one of several
// code points that take columns, each such code point with the zero-width
// ones after it.
template <class Cell>
Placement PlaceTextCells(ScreenPoint at, std::string_view bytes, const Grapheme& grapheme,
                         const TerminalWidths& widths, std::size_t width, Cell&& cell) {
  const GraphemeCells cells = CellsAs(widths, bytes, grapheme);
  if (cells.count == 1) {
    const Placement placed = PlaceCell(at, cells.runs[0].width, width);
    cell(placed.start, bytes, cells.runs[0].width);
    return placed;
  }
  Placement placed{at, at};
  for (std::size_t i = 0; i < cells.count; ++i) {
    const GraphemeCells::Run& run = cells.runs[i];
    const std::size_t end = i + 1 < cells.count ? cells.runs[i + 1].offset : bytes.size();
    const Placement part = PlaceCell(placed.end, run.width, width);
    cell(part.start, bytes.substr(run.offset, end - run.offset), run.width);
    if (i == 0) placed.start = part.start;
    placed.end = part.end;
  }
  return placed;
}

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

  LineLayout(std::string_view prompt, std::size_t width, const TerminalWidths& widths = {});

  std::size_t width() const { return width_; }
  const TerminalWidths& widths() const { return widths_; }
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
  // The furthest offset from `offset` (a boundary where drawing goes on at
  // `at`) that the checkpoints show is still at `at`: the graphemes in
  // between take no columns.
  std::size_t LastOffsetAt(std::size_t offset, ScreenPoint at) const;

 private:
  static constexpr std::size_t kCheckpointSpacing = 256;

  // Walks from the best checkpoint until `stop(offset, placement)` says so
  // or the answer ends; returns where it stopped.
  template <class Stop>
  Located Walk(std::string_view answer, std::size_t checkpoint, Stop stop);

  std::string prompt_;
  std::size_t width_;
  TerminalWidths widths_;
  std::vector<Located> checkpoints_;  // checkpoints_[0] is the answer's start
};

}  // namespace ccommit
