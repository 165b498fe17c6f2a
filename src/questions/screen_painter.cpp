#include "questions/screen_painter.hpp"

#include <algorithm>
#include <utility>

namespace ccommit {
namespace {

constexpr std::string_view kClearToEndOfLine = "\x1b[K";
constexpr std::string_view kClearToEndOfScreen = "\x1b[J";
constexpr std::string_view kClearScreen = "\x1b[H\x1b[2J";
constexpr std::string_view kReverseVideo = "\x1b[7m";
constexpr std::string_view kNormalVideo = "\x1b[27m";

// A cursor movement of `n` cells ('A' up, 'B' down, 'C' right, 'D' left).
void AppendMove(std::string& out, std::size_t n, char direction) {
  if (n == 0) return;
  out += "\x1b[";
  if (n != 1) out += std::to_string(n);
  out += direction;
}

// The bytes that show a grapheme: its own, or its escaped form in reverse
// video so that it cannot be taken for typed text.
void AppendShown(std::string& out, std::string_view bytes, const Grapheme& grapheme) {
  if (grapheme.kind == Grapheme::Kind::kText) {
    out += bytes;
    return;
  }
  char scratch[8];
  out += kReverseVideo;
  out += EscapedForm(bytes, scratch);
  out += kNormalVideo;
}

}  // namespace

ScreenPainter::ScreenPainter(std::string_view prompt, std::size_t width, std::size_t height)
    : layout_(prompt, width), width_(layout_.width()), height_(std::max<std::size_t>(height, 1)) {
  const ScreenPoint end = layout_.prompt_end();
  const bool pending = end.column == 0 && end.row > 0;
  const std::size_t last_row = pending ? end.row - 1 : end.row;
  top_ = last_row >= height_ ? last_row - (height_ - 1) : 0;
  cursor_ = {last_row - top_, pending ? width_ - 1 : end.column, pending};
  region_rows_ = cursor_.row + 1;
  drawn_end_ = end;
}

void ScreenPainter::Note(const EditBuffer::Change& change) {
  if (!change.text_changed) return;
  layout_.Invalidate(change.from);
  dirty_from_ = dirty_from_ ? std::min(*dirty_from_, change.from) : change.from;
}

std::string ScreenPainter::Paint(const EditBuffer& buffer) {
  std::string out;
  Refresh(out, buffer);
  return out;
}

bool ScreenPainter::PlaceWindow(ScreenPoint cursor) {
  if (cursor.row < top_) {
    top_ = cursor.row;
    return true;
  }
  if (cursor.row > bottom()) {
    top_ = cursor.row - (height_ - 1);
    return true;
  }
  return false;
}

void ScreenPainter::Refresh(std::string& out, const EditBuffer& buffer) {
  const std::string_view answer = buffer.text();
  const ScreenPoint cursor = layout_.CursorAt(answer, buffer.cursor());
  if (PlaceWindow(cursor)) redraw_window_ = true;
  if (redraw_window_ || dirty_from_) {
    if (redraw_window_) drawn_end_.reset();
    std::optional<ScreenPoint> end =
        DrawFrom(out, answer, redraw_window_ ? std::nullopt : dirty_from_);
    if (end) {
      // Rows of the answer hidden above while the window shows empty rows
      // below: move the window down to the end of the answer.
      const std::size_t last_row =
          std::max(cursor.row, end->column == 0 && end->row > 0 ? end->row - 1 : end->row);
      if (top_ > 0 && last_row < bottom()) {
        top_ = last_row >= height_ - 1 ? last_row - (height_ - 1) : 0;
        drawn_end_.reset();
        end = DrawFrom(out, answer, std::nullopt);
      }
      if (end) ClearAfter(out, *end);
    }
    redraw_window_ = false;
    dirty_from_.reset();
  }
  MoveTo(out, cursor);
}

std::optional<ScreenPoint> ScreenPainter::DrawFrom(std::string& out, std::string_view answer,
                                                   std::optional<std::size_t> from) {
  const ScreenPoint window_top{top_, 0};
  ScreenPoint at;
  std::size_t offset = 0;
  if (from) {
    at = layout_.PointAt(answer, *from);
    offset = *from;
    if (at < window_top) from.reset();
  }
  if (!from) {
    if (layout_.prompt_end() > window_top) {
      at = {};
      if (!DrawRun(out, layout_.prompt(), 0, at)) return std::nullopt;
      at = layout_.prompt_end();
      offset = 0;
    } else {
      const LineLayout::Located first = layout_.FirstReaching(answer, top_);
      offset = first.offset;
      at = first.point;
    }
  }
  if (!DrawRun(out, answer, offset, at)) return std::nullopt;
  return at;
}

bool ScreenPainter::DrawRun(std::string& out, std::string_view text, std::size_t offset,
                            ScreenPoint& at) {
  const ScreenPoint window_top{top_, 0};
  const ScreenPoint window_end{bottom() + 1, 0};
  while (offset < text.size()) {
    const Grapheme g = NextGrapheme(text, offset);
    const std::string_view bytes = text.substr(offset, g.length);
    const Placement placed = PlaceGrapheme(at, bytes, g, width_);
    if (placed.start >= window_end ||
        (g.kind == Grapheme::Kind::kText && g.runs <= 1 && placed.end > window_end)) {
      if (at.row == bottom() && at < window_end) {  // the end of the last row stays empty
        MoveTo(out, at);
        out += kClearToEndOfLine;
      }
      drawn_end_ = window_end;
      return false;
    }
    if (g.kind == Grapheme::Kind::kText) {
      if (g.runs > 1) {
        if (placed.end > window_top) DrawSplittable(out, bytes, at);
      } else if (placed.start >= window_top) {
        if (placed.start != at) {
          // A wide character that does not fit goes to the next row, as
          // the terminal puts it when it is written on; what it leaves at
          // the end of the row is cleared first.
          if (at >= window_top) {
            MoveTo(out, at);
            out += kClearToEndOfLine;
          } else {
            MoveTo(out, placed.start);
          }
        } else if (!IsAt(placed.start)) {
          MoveTo(out, placed.start);
        }
        out += bytes;
        if (g.width > 0) WroteUpTo(placed.end);
      }
    } else {
      // An escaped form is plain text that may run over rows, and over the
      // window's edges: only its cells inside the window are written.
      char scratch[8];
      const std::string_view form = EscapedForm(bytes, scratch);
      ScreenPoint from = placed.start;
      std::size_t skip = 0;
      if (from < window_top) {
        skip = (top_ - from.row) * width_ - from.column;
        from = window_top;
      }
      const std::size_t room = (bottom() - from.row) * width_ + (width_ - from.column);
      const std::size_t take = std::min(form.size() - std::min(skip, form.size()), room);
      if (take > 0) {
        if (!IsAt(from)) MoveTo(out, from);
        out += kReverseVideo;
        out += form.substr(skip, take);
        out += kNormalVideo;
        const std::size_t total = from.column + take;
        WroteUpTo({from.row + total / width_, total % width_});
      }
    }
    if (placed.end > window_end) {  // cut by the window's end
      drawn_end_ = window_end;
      return false;
    }
    offset += g.length;
    at = placed.end;
  }
  return true;
}

void ScreenPainter::DrawSplittable(std::string& out, std::string_view bytes, ScreenPoint at) {
  // Written code point by code point, clearing the end of the row where a
  // wide one goes on to the next; only what falls in the window.
  const ScreenPoint window_top{top_, 0};
  const GraphemeCells cells = CellsOf(bytes);
  ScreenPoint cell = at;
  bool writing = false;
  for (std::size_t i = 0; i < cells.count; ++i) {
    const std::size_t columns = cells.runs[i].width;
    if (cell.column > 0 && cell.column + columns > width_) {
      if (cell >= window_top) {
        if (!writing && !IsAt(cell)) MoveTo(out, cell);
        writing = true;
        out += kClearToEndOfLine;
      }
      cell = {cell.row + 1, 0};
    }
    if (cell.row > bottom()) break;
    if (!writing && cell >= window_top) {
      if (!IsAt(cell)) MoveTo(out, cell);
      writing = true;
    }
    const std::size_t next = i + 1 < cells.count ? cells.runs[i + 1].offset : bytes.size();
    if (writing) out += bytes.substr(cells.runs[i].offset, next - cells.runs[i].offset);
    cell.column += columns;
    if (cell.column >= width_) cell = {cell.row + 1, 0};
    if (writing) WroteUpTo(cell);
  }
}

void ScreenPainter::ClearAfter(std::string& out, ScreenPoint end) {
  const bool clean = drawn_end_ && end >= *drawn_end_;
  drawn_end_ = end;
  if (clean || end.row > bottom()) return;
  // Nothing was ever drawn on a row the region does not have yet.
  if (end.column == 0 && end.row - top_ >= region_rows_) return;
  MoveTo(out, end);
  out += kClearToEndOfScreen;
}

bool ScreenPainter::IsAt(ScreenPoint point) const {
  const std::size_t row = point.row - top_;
  if (cursor_.pending_wrap) return point.column == 0 && row == cursor_.row + 1;
  return row == cursor_.row && point.column == cursor_.column;
}

void ScreenPainter::WroteUpTo(ScreenPoint end) {
  if (end.column == 0) {
    cursor_ = {end.row - 1 - top_, width_ - 1, true};
  } else {
    cursor_ = {end.row - top_, end.column, false};
  }
  region_rows_ = std::max(region_rows_, cursor_.row + 1);
}

void ScreenPainter::MoveTo(std::string& out, ScreenPoint target) {
  const std::size_t row = target.row - top_;
  if (cursor_.pending_wrap) {
    out += '\r';
    cursor_.column = 0;
    cursor_.pending_wrap = false;
  }
  if (row < cursor_.row) {
    AppendMove(out, cursor_.row - row, 'A');
  } else if (row > cursor_.row) {
    const std::size_t last = region_rows_ - 1;
    if (row <= last) {
      AppendMove(out, row - cursor_.row, 'B');
    } else {
      // Rows below the region are made by line feeds, which scroll the
      // screen when the region is at its bottom.
      AppendMove(out, last - cursor_.row, 'B');
      for (std::size_t r = last; r < row; ++r) out += "\r\n";
      cursor_.column = 0;
      region_rows_ = row + 1;
    }
  }
  cursor_.row = row;
  if (target.column != cursor_.column) {
    if (target.column == 0) {
      out += '\r';
    } else if (target.column > cursor_.column) {
      AppendMove(out, target.column - cursor_.column, 'C');
    } else {
      AppendMove(out, cursor_.column - target.column, 'D');
    }
    cursor_.column = target.column;
  }
}

std::string ScreenPainter::DrawAll(const EditBuffer& buffer, std::string out) {
  cursor_ = {};
  region_rows_ = 1;
  top_ = 0;
  PlaceWindow(layout_.CursorAt(buffer.text(), buffer.cursor()));
  drawn_end_ = ScreenPoint{top_, 0};
  dirty_from_.reset();
  redraw_window_ = true;
  Refresh(out, buffer);
  return out;
}

std::string ScreenPainter::ClearAndRedraw(const EditBuffer& buffer) {
  return DrawAll(buffer, std::string(kClearScreen));
}

std::string ScreenPainter::RedrawHere(const EditBuffer& buffer, std::size_t width,
                                      std::size_t height) {
  SetSize(width, height);
  std::string out = "\r";
  out += kClearToEndOfScreen;
  return DrawAll(buffer, std::move(out));
}

void ScreenPainter::SetSize(std::size_t width, std::size_t height) {
  if (width != width_) {
    layout_ = LineLayout(layout_.prompt(), width);
    width_ = layout_.width();
  }
  height_ = std::max<std::size_t>(height, 1);
}

std::string ScreenPainter::Resize(const EditBuffer& buffer, std::size_t width,
                                  std::size_t height) {
  // A terminal that wraps its rows anew on a resize (as tmux does) keeps
  // what was written as one long line together, so the cursor now stands
  // where the new layout puts it: go up to where the prompt starts, clear,
  // and draw everything again.
  LineLayout layout(layout_.prompt(), width);
  const ScreenPoint cursor = layout.CursorAt(buffer.text(), buffer.cursor());
  std::string out;
  if (top_ > 0 || cursor.row >= height) {
    out = kClearScreen;
  } else {
    out = "\r";
    AppendMove(out, cursor.row, 'A');
    out += kClearToEndOfScreen;
  }
  SetSize(width, height);
  return DrawAll(buffer, std::move(out));
}

std::string ScreenPainter::Finish(const EditBuffer& buffer, bool line_end) {
  std::string out;
  if (dirty_from_ || redraw_window_) Refresh(out, buffer);
  const std::string_view answer = buffer.text();
  const ScreenPoint end = layout_.PointAt(answer, answer.size());
  const bool all_shown =
      top_ == 0 && (end.row <= bottom() || (end.column == 0 && end.row == bottom() + 1));
  if (!all_shown) {
    // Part of it is out of the window: write it all out again from the
    // window's top, and let the terminal scroll as it would for echo.
    MoveTo(out, {top_, 0});
    out += kClearToEndOfScreen;
    out += layout_.prompt();
    for (std::size_t offset = 0; offset < answer.size();) {
      const Grapheme g = NextGrapheme(answer, offset);
      AppendShown(out, answer.substr(offset, g.length), g);
      offset += g.length;
    }
  } else if (end.column != 0 || end.row == 0) {
    MoveTo(out, end);
  } else {
    // The text ends with a full row. Writing its last character again
    // leaves the terminal's cursor at that row's end, as echo does.
    const bool in_answer = !answer.empty();
    const std::string_view text = in_answer ? answer : layout_.prompt();
    const std::size_t last = PreviousGraphemeStart(text, text.size());
    const Grapheme g = NextGrapheme(text, last);
    ScreenPoint at;
    if (in_answer) {
      at = layout_.PointAt(answer, last);
    } else {
      for (std::size_t offset = 0; offset < last;) {
        const Grapheme p = NextGrapheme(text, offset);
        at = PlaceGrapheme(at, text.substr(offset, p.length), p, width_).end;
        offset += p.length;
      }
    }
    const Placement placed = PlaceGrapheme(at, text.substr(last, g.length), g, width_);
    MoveTo(out, placed.start);
    AppendShown(out, text.substr(last, g.length), g);
    WroteUpTo(placed.end);
  }
  if (line_end) out += "\r\n";
  return out;
}

std::string ScreenPainter::LeaveBelow(const EditBuffer& buffer) {
  std::string out;
  if (dirty_from_ || redraw_window_) Refresh(out, buffer);
  const ScreenPoint end = layout_.PointAt(buffer.text(), buffer.text().size());
  MoveTo(out, end.row <= bottom() ? end : ScreenPoint{bottom(), 0});
  out += "\r\n";
  return out;
}

}  // namespace ccommit
