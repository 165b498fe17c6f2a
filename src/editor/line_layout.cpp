/*
 * Maps byte offsets in an answer to screen rows and columns, and rows back to offsets, by placing
 * one grapheme after another from where the prompt ends. Positions found on the way are saved as
 * checkpoints, so a later lookup walks on from a near one instead of from the start. The
 * checkpoints hold only for the text they were measured on: after an edit, Invalidate must drop
 * the later ones before the next lookup.
 */
#include "editor/line_layout.hpp"

#include <algorithm>

namespace ccommit {

Placement PlaceCell(ScreenPoint at, std::size_t columns, std::size_t width) {
  ScreenPoint start = at;
  // At column 0 a cell wider than the row stays put, since a new row would give it no more room.
  if (at.column > 0 && at.column + columns > width) start = {at.row + 1, 0};
  const std::size_t end_column = start.column + columns;
  // A full row ends at column 0 of the next: with width 80, two columns placed at 78 end at {row +
  // 1, 0}.
  if (end_column >= width) return {start, {start.row + 1, 0}};
  return {start, {start.row, end_column}};
}

Placement PlaceGrapheme(ScreenPoint at, std::string_view bytes, const Grapheme& typed,
                        const TerminalWidths& widths, std::size_t width) {
  const Grapheme grapheme = ShownGrapheme(widths, bytes, typed);
  if (grapheme.kind != Grapheme::Kind::kText) {
    // These kinds are split across rows, not moved whole: width 4 at column 78 of 80 ends at
    // column 2 of the next row.
    const std::size_t total = at.column + grapheme.width;
    return {at, {at.row + total / width, total % width}};
  }
  if (grapheme.width == 0) return {at, at};
  return PlaceTextCells(at, bytes, grapheme, widths, width,
                        [](ScreenPoint, std::string_view, std::size_t) {});
}

LineLayout::LineLayout(std::string_view prompt, std::size_t width, const TerminalWidths& widths)
    : prompt_(prompt), width_(std::max<std::size_t>(width, 1)), widths_(widths) {
  ScreenPoint at;
  for (std::size_t i = 0; i < prompt_.size();) {
    Grapheme g = NextGrapheme(prompt_, i);
    at = PlaceGrapheme(at, std::string_view(prompt_).substr(i, g.length), g, widths_, width_).end;
    i += g.length;
  }
  // This checkpoint at offset 0 is never erased, so the searches below can step back one entry.
  checkpoints_.push_back({0, at});
}

void LineLayout::Invalidate(std::size_t from) {
  auto first_stale = std::upper_bound(
      checkpoints_.begin() + 1, checkpoints_.end(), from,
      [](std::size_t offset, const Located& c) { return offset < c.offset; });
  checkpoints_.erase(first_stale, checkpoints_.end());
}

template <class Stop>
LineLayout::Located LineLayout::Walk(std::string_view answer, std::size_t checkpoint, Stop stop) {
  // Only a walk from the last checkpoint adds new ones; from an earlier one they would break the
  // ascending order the binary searches need.
  const bool extends = checkpoint + 1 == checkpoints_.size();
  Located here = checkpoints_[checkpoint];
  std::size_t last_saved = here.offset;
  GraphemeWalker graphemes(answer, here.offset);
  while (here.offset < answer.size()) {
    const Grapheme g = graphemes.Next();
    const Placement placed =
        PlaceGrapheme(here.point, answer.substr(here.offset, g.length), g, widths_, width_);
    if (stop(here.offset, placed)) break;
    here = {here.offset + g.length, placed.end};
    if (extends && here.offset - last_saved >= kCheckpointSpacing) {
      checkpoints_.push_back(here);
      last_saved = here.offset;
    }
  }
  return here;
}

ScreenPoint LineLayout::PointAt(std::string_view answer, std::size_t offset) {
  auto after = std::upper_bound(
      checkpoints_.begin(), checkpoints_.end(), offset,
      [](std::size_t value, const Located& c) { return value < c.offset; });
  std::size_t checkpoint = static_cast<std::size_t>(after - checkpoints_.begin()) - 1;
  return Walk(answer, checkpoint, [offset](std::size_t at, const Placement&) { return at >= offset; })
      .point;
}

// Differs from PointAt when the grapheme at the offset does not fit in its row: the cursor goes
// where it is drawn.
ScreenPoint LineLayout::CursorAt(std::string_view answer, std::size_t offset) {
  ScreenPoint at = PointAt(answer, offset);
  if (offset >= answer.size()) return at;
  const Grapheme g = NextGrapheme(answer, offset);
  return PlaceGrapheme(at, answer.substr(offset, g.length), g, widths_, width_).start;
}

LineLayout::Located LineLayout::FirstReaching(std::string_view answer, std::size_t row) {
  const ScreenPoint row_start{row, 0};
  // Starts strictly before the row, so that of several graphemes at its first column the first is
  // found.
  auto after = std::lower_bound(
      checkpoints_.begin() + 1, checkpoints_.end(), row_start,
      [](const Located& c, const ScreenPoint& value) { return c.point < value; });
  std::size_t checkpoint = static_cast<std::size_t>(after - checkpoints_.begin()) - 1;
  return Walk(answer, checkpoint, [row_start](std::size_t, const Placement& placed) {
    return placed.end > row_start || placed.start >= row_start;
  });
}

std::size_t LineLayout::LastOffsetAt(std::size_t offset, ScreenPoint at) const {
  auto after = std::upper_bound(
      checkpoints_.begin(), checkpoints_.end(), at,
      [](const ScreenPoint& value, const Located& c) { return value < c.point; });
  if (after == checkpoints_.begin()) return offset;
  const Located& last = *(after - 1);
  return last.point == at && last.offset > offset ? last.offset : offset;
}

}  // namespace ccommit
