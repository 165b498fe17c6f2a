#include "editor/screen_frame.hpp"

namespace ccommit {
namespace {

// Fills the cells of the rows [top, top + rows.size()).
class FrameFiller {
 public:
  FrameFiller(std::vector<FrameRow>& rows, std::size_t top, const TerminalWidths& widths,
              std::size_t width)
      : rows_(rows), top_(top), widths_(widths), width_(width) {}

  // Puts the grapheme `bytes` placed at `placed` (drawing went on from `at`).
  // False when it is a zero-width one that joins no cell, or a cell that
  // holds all it shows already.
  bool Fill(std::string_view bytes, const Grapheme& typed, ScreenPoint at,
            const Placement& placed) {
    const Grapheme g = ShownGrapheme(widths_, bytes, typed);
    if (g.kind != Grapheme::Kind::kText) {
      ScreenPoint p = placed.start;
      for (char c : EscapedForm(bytes)) {
        Put(p, {std::string(1, c), 1, false, true});
        p = Next(p, 1);
      }
      return true;
    }
    if (g.width == 0) return JoinBefore(placed.start, bytes);
    PlaceTextCells(at, bytes, g, widths_, width_,
                   [this](ScreenPoint p, std::string_view part, std::size_t columns) {
                     PutWide(p, std::string(part), columns);
                   });
    return true;
  }

 private:
  bool Shows(ScreenPoint p) const { return p.row >= top_ && p.row - top_ < rows_.size(); }

  ScreenPoint Next(ScreenPoint p, std::size_t columns) const {
    p.column += columns;
    return p.column >= width_ ? ScreenPoint{p.row + 1, 0} : p;
  }

  void Put(ScreenPoint p, FrameCell cell) {
    if (Shows(p) && p.column < width_) rows_[p.row - top_][p.column] = std::move(cell);
  }

  void PutWide(ScreenPoint p, std::string text, std::size_t columns) {
    Put(p, {std::move(text), columns, false, false});
    for (std::size_t i = 1; i < columns; ++i) Put({p.row, p.column + i}, {"", 0, true, false});
  }

  // A zero-width character joins the character before it: the one to its
  // left, or the last one of the row above when it starts a row. A cell
  // takes no more than a few graphemes' worth of them: a terminal shows no
  // more, and what is written for a cell stays bounded.
  bool JoinBefore(ScreenPoint p, std::string_view bytes) {
    ScreenPoint before;
    if (p.column > 0) {
      before = {p.row, p.column - 1};
    } else if (p.row > 0) {
      before = {p.row - 1, width_ - 1};
    } else {
      return false;
    }
    if (!Shows(before)) return false;
    FrameRow& row = rows_[before.row - top_];
    std::size_t c = before.column;
    while (c > 0 && row[c].continuation) --c;
    if (row[c].text.empty() || row[c].text.size() >= kLargestJoinedCell) return false;
    row[c].text.append(bytes);
    return true;
  }

  static constexpr std::size_t kLargestJoinedCell = 4 * 4 * kMaxGraphemeCodePoints;

  std::vector<FrameRow>& rows_;
  std::size_t top_;
  const TerminalWidths& widths_;
  std::size_t width_;
};

}  // namespace

std::size_t UsedLength(const FrameRow& row) {
  std::size_t used = row.size();
  while (used > 0 && row[used - 1].empty()) --used;
  return used;
}

Frame ComposeFrame(LineLayout& layout, std::string_view answer, std::size_t top,
                   std::size_t height) {
  const std::size_t width = layout.width();
  Frame frame;
  frame.rows.assign(height, FrameRow(width));
  FrameFiller filler(frame.rows, top, layout.widths(), width);
  const ScreenPoint window_end{top + height, 0};

  // Places and fills the graphemes of `text` from `offset`; false when the
  // window's end stopped it. In the answer, zero-width graphemes that fill
  // nothing are passed over as far as the layout knows them to take no
  // columns, so that a long run of them costs little.
  const auto fill_run = [&](std::string_view text, std::size_t offset, ScreenPoint& at,
                            bool in_answer) {
    GraphemeWalker graphemes(text, offset);
    while (graphemes.offset() < text.size()) {
      offset = graphemes.offset();
      const Grapheme g = graphemes.Next();
      const std::string_view bytes = text.substr(offset, g.length);
      const Placement placed = PlaceGrapheme(at, bytes, g, layout.widths(), width);
      // A zero-width grapheme right after the window's last cell still
      // joins that cell.
      const bool joins_last = g.width == 0 && placed.start == window_end;
      if (placed.start >= window_end && !joins_last) return false;
      const bool filled = filler.Fill(bytes, g, at, placed);
      at = placed.end;
      if (!filled && in_answer && g.width == 0) {
        const std::size_t skip_to = layout.LastOffsetAt(offset + g.length, at);
        if (skip_to > offset + g.length) graphemes = GraphemeWalker(text, skip_to);
      }
    }
    return true;
  };

  ScreenPoint at;
  std::size_t offset = 0;
  if (layout.prompt_end() > ScreenPoint{top, 0}) {
    if (!fill_run(layout.prompt(), 0, at, false)) return frame;
    at = layout.prompt_end();
  } else {
    const LineLayout::Located first = layout.FirstReaching(answer, top);
    offset = first.offset;
    at = first.point;
  }
  if (fill_run(answer, offset, at, true) && at < window_end) frame.end = at;
  return frame;
}

}  // namespace ccommit
