#include "editor/screen_painter.hpp"

#include <algorithm>
#include <utility>

#include "editor/control_sequences.hpp"

namespace ccommit {
namespace {

// Where the cursor at `at`, among the region's rows `rows`, stands after a
// terminal that never joins the rows it wraps (Emacs term) wraps each of
// them anew on its own at `width` columns.
ScreenPoint CursorWithRowsWrappedApart(const std::vector<FrameRow>& rows,
                                       const TerminalCursor::Position& at, std::size_t width) {
  std::size_t row = 0;
  for (std::size_t r = 0; r < at.row && r < rows.size(); ++r)
    row += std::max<std::size_t>(1, (UsedLength(rows[r]) + width - 1) / width);
  return {row + at.column / width, at.column % width};
}

// The offset of the first grapheme of `text` drawn on row `row` or later,
// on rows of `width` columns of a terminal that draws as `widths` says.
std::size_t FirstOnRow(std::string_view text, std::size_t row, const TerminalWidths& widths,
                       std::size_t width) {
  ScreenPoint at;
  std::size_t offset = 0;
  while (row > 0 && offset < text.size()) {
    const Grapheme g = NextGrapheme(text, offset);
    const Placement placed = PlaceGrapheme(at, text.substr(offset, g.length), g, widths, width);
    if (placed.start.row >= row) break;
    at = placed.end;
    offset += g.length;
  }
  return offset;
}

}  // namespace

ScreenPainter::ScreenPainter(std::string_view prompt, std::size_t width, std::size_t height,
                             const TerminalWidths& widths, const TerminalTraits& traits)
    : layout_(prompt, width, widths), window_(height), cursor_(layout_.width()) {
  cursor_.set_traits(traits);
  const std::size_t w = layout_.width();
  const ScreenPoint end = layout_.prompt_end();
  const bool pending = end.column == 0 && end.row > 0;
  const std::size_t last_row = pending ? end.row - 1 : end.row;
  const std::size_t h = window_.height();
  window_.set_top(last_row >= h ? last_row - (h - 1) : 0);
  scrolled_prompt_rows_ = window_.top();
  const std::size_t row = last_row - window_.top();
  // What the caller wrote is the prompt as it is laid out here.
  Frame frame = ComposeFrame(layout_, "", window_.top(), row + 1);
  cursor_.Reset({row, pending ? w - 1 : end.column, pending}, std::move(frame.rows));
}

void ScreenPainter::Note(const EditBuffer::Change& change) {
  if (!change.text_changed) return;
  layout_.Invalidate(change.from);
  changed_ = true;
}

std::string ScreenPainter::Paint(const EditBuffer& buffer) {
  std::string out;
  Refresh(out, buffer);
  return out;
}

void ScreenPainter::Refresh(std::string& out, const EditBuffer& buffer) {
  const std::string_view answer = buffer.text();
  const ScreenPoint cursor = layout_.CursorAt(answer, buffer.cursor());
  const std::size_t old_top = window_.top();
  const bool moved = window_.Place(cursor, layout_.prompt_end().row);
  if (moved) window_.MoveRows(out, cursor_, old_top);
  if (moved || changed_) {
    const std::size_t height = window_.height();
    Frame frame = ComposeFrame(layout_, answer, window_.top(), height);
    if (frame.end && window_.top() > 0) {
      // Rows of the answer hidden above while the window shows empty rows
      // below: move the window down to the answer's end.
      const ScreenPoint end = *frame.end;
      const std::size_t last_row =
          std::max(cursor.row, end.column == 0 && end.row > 0 ? end.row - 1 : end.row);
      if (last_row < window_.bottom()) {
        const std::size_t before = window_.top();
        window_.set_top(last_row >= height - 1 ? last_row - (height - 1) : 0);
        window_.MoveRows(out, cursor_, before);
        frame = ComposeFrame(layout_, answer, window_.top(), height);
      }
    }
    for (std::size_t row = 0; row < height; ++row) cursor_.UpdateRow(out, row, frame.rows[row]);
    changed_ = false;
  }
  // At the start of a row that is not there yet, after a full row, the
  // cursor shows at the row's start, where the next character goes.
  const std::size_t row = cursor.row - window_.top();
  if (cursor.column != 0 || !cursor_.WrapOnto(out, row)) cursor_.MoveTo(out, row, cursor.column);
}

std::string ScreenPainter::DrawAll(const EditBuffer& buffer, std::string out) {
  // The cursor is at the start of a row with nothing from there on.
  cursor_.ResetHere(layout_.width());
  window_.set_top(0);
  scrolled_prompt_rows_ = 0;
  window_.Place(layout_.CursorAt(buffer.text(), buffer.cursor()), layout_.prompt_end().row);
  changed_ = true;
  Refresh(out, buffer);
  return out;
}

std::string ScreenPainter::SetWidths(const EditBuffer& buffer, const TerminalWidths& widths) {
  if (widths == layout_.widths()) return {};
  layout_ = LineLayout(layout_.prompt(), layout_.width(), widths);
  return DrawOverTop(buffer, {});
}

std::string ScreenPainter::DrawOverTop(const EditBuffer& buffer, std::string_view over) {
  std::string out;
  if (window_.top() > 0) {
    if (!over.empty()) {
      out += kCursorHome;
      out += over;
    }
    AppendBlankScreen(out, window_.height());
  } else {
    cursor_.MoveTo(out, 0, 0);
    out += over;
    out += kEraseToEndOfScreen;
  }
  return DrawAll(buffer, std::move(out));
}

std::string ScreenPainter::ClearAndRedraw(const EditBuffer& buffer) {
  std::string out;
  AppendClearScreen(out);
  return DrawAll(buffer, std::move(out));
}

std::string ScreenPainter::ClearAndRedraw(const EditBuffer& buffer, std::size_t width,
                                          std::size_t height) {
  SetSize(width, height);
  return ClearAndRedraw(buffer);
}

std::string ScreenPainter::RedrawHere(const EditBuffer& buffer, std::size_t width,
                                      std::size_t height) {
  SetSize(width, height);
  std::string out = "\r";
  out += kEraseToEndOfScreen;
  return DrawAll(buffer, std::move(out));
}

void ScreenPainter::SetSize(std::size_t width, std::size_t height) {
  if (width != layout_.width()) layout_ = LineLayout(layout_.prompt(), width, layout_.widths());
  window_.set_height(height);
}

std::string ScreenPainter::Resize(const EditBuffer& buffer, std::size_t width,
                                  std::size_t height, std::optional<ScreenPoint> reported) {
  // A terminal that wraps its rows anew on a resize (as tmux and most
  // terminals do) keeps what was written as one long line together, and
  // its cursor on the same character: it now stands where the new layout
  // puts it (at the end of a full row rather than at the start of the next
  // one, when nothing follows it). Go up to where the prompt starts, clear,
  // and draw everything again.
  LineLayout layout(layout_.prompt(), width, layout_.widths());
  const std::string_view answer = buffer.text();
  const ScreenPoint cursor = layout.CursorAt(answer, buffer.cursor());
  // Unless the terminal had already wrapped onto the next row (the cursor
  // shown at its start, after a full row): then it is on the new one too.
  const ScreenPoint old_cursor = layout_.CursorAt(answer, buffer.cursor());
  const TerminalCursor::Position& at = cursor_.position();
  const bool wrapped_before = old_cursor.column == 0 && old_cursor.row > 0 && at.column == 0 &&
                              !at.pending_wrap && buffer.cursor() == answer.size();
  const bool at_full_row_end = !wrapped_before && cursor.column == 0 && cursor.row > 0 &&
                               buffer.cursor() == answer.size();
  std::size_t up = cursor.row - (at_full_row_end ? 1 : 0);
  bool above_screen = window_.top() > 0 || up >= height;
  if (reported) {
    // A terminal that kept its rows keeps the cursor on its row and
    // column, cut to the new width; one that wrapped them anew puts it
    // where the new layout does. When both would agree on the column, the
    // rows are taken to be wrapped anew.
    const std::size_t rewrapped_column = at_full_row_end ? width - 1 : cursor.column;
    const std::size_t kept_column = std::min(at.column, width - 1);
    if (reported->column != rewrapped_column && reported->column == kept_column) {
      up = at.row;
    } else if (at_full_row_end && reported->column == 0) {
      // Wrapped anew, with the cursor at the start of the row after the
      // text's full last row rather than at its end (GNU screen).
      // Workaround(cursor-below-full-row): fails without it: PainterTest.
      // ResizesAfterAnyEditsShowThePromptAndAnswerOnce (as GNU screen,
      // typed to a full row's end); emulator: screen:cjkwidth-off/on.
      up = cursor.row;
    }
    if (cursor_.traits().rows_wrapped_apart) {
      // Each row wrapped anew on its own: where the others would put the
      // cursor on the same column, they are told apart by the terminal.
      // Workaround(rows-wrapped-apart): fails without it: PainterTest.
      // ResizesAfterAnyEditsShowThePromptAndAnswerOnce (as Emacs term);
      // emulator: emacs-term:default.
      const ScreenPoint apart = CursorWithRowsWrappedApart(cursor_.shown(), at, width);
      if (reported->column == apart.column) up = apart.row;
    }
    // Rows that left the top of the screen can no longer be reached.
    above_screen = window_.top() > 0 || up > reported->row;
  }
  if (cursor_.traits().cursor_rows_joined && width != layout_.width()) {
    // The rows from where the prompt starts to the cursor's are now one
    // row, cut, with the cursor on it: the prompt starts on the cursor's
    // row, and the rows below it (the rest of the answer, not joined) are
    // erased with it.
    // Workaround(cursor-rows-joined): fails without it: PainterTest.
    // ResizesAfterAnyEditsShowThePromptAndAnswerOnce (as Konsole); emulator:
    // konsole:default.
    up = 0;
    above_screen = window_.top() > 0;
  }
  std::string out;
  if (above_screen) {
    // Every row shows the prompt and answer: blank them all.
    AppendBlankScreen(out, height);
  } else {
    out = "\r";
    AppendCursorUp(out, up);
    out += kEraseToEndOfScreen;
  }
  SetSize(width, height);
  return DrawAll(buffer, std::move(out));
}

std::string ScreenPainter::Finish(const EditBuffer& buffer, bool line_end) {
  std::string out;
  if (changed_) Refresh(out, buffer);
  const std::string_view answer = buffer.text();
  const ScreenPoint end = layout_.PointAt(answer, answer.size());
  const std::size_t bottom = window_.bottom();
  const bool all_shown = window_.top() == 0 &&
                         (end.row <= bottom || (end.column == 0 && end.row == bottom + 1));
  if (!all_shown) {
    // Part of it is out of the window, and none of it in the terminal's
    // history: write it all out from the region's top, and let the
    // terminal scroll it into its history as it would for echo. The rows
    // are blanked one by one: erasing the screen from its first cell makes
    // some terminals (tmux) keep a copy of it in their history.
    // Workaround(erased-screen-kept): fails without it: PainterTest.
    // HistoryHoldsTheAnswerOnce (as tmux); emulator: tmux:default.
    for (std::size_t row = cursor_.region_rows(); row-- > 0;) {
      cursor_.MoveTo(out, row, 0);
      out += kEraseLine;
    }
    // The prompt's rows that writing it scrolled into the history are there
    // already.
    const std::string_view prompt = layout_.prompt();
    out += prompt.substr(FirstOnRow(prompt, scrolled_prompt_rows_, layout_.widths(), layout_.width()));
    std::size_t offset = 0;
    for (GraphemeWalker graphemes(answer, offset); offset < answer.size();) {
      const Grapheme g = graphemes.Next();
      const std::string_view bytes = answer.substr(offset, g.length);
      AppendShown(out, bytes, ShownGrapheme(layout_.widths(), bytes, g), kReverseVideo,
                  kNormalVideo);
      offset += g.length;
    }
  } else {
    // When the text ends with a full row, writing its last character again
    // leaves the terminal's cursor at that row's end, as echo does.
    const bool full_row = end.column == 0 && end.row > 0;
    if (!full_row || !cursor_.RewriteLastCell(out, end.row - 1))
      cursor_.MoveTo(out, end.row, end.column);
  }
  if (line_end) out += "\r\n";
  return out;
}

std::string ScreenPainter::PartingMove() const {
  const std::vector<FrameRow>& shown = cursor_.shown();
  std::size_t last = shown.size();
  while (last > 0 && UsedLength(shown[last - 1]) == 0) --last;
  if (last == 0) return {};
  const std::size_t row = last - 1;
  const std::size_t column = std::min(UsedLength(shown[row]), layout_.width() - 1);
  const TerminalCursor::Position& at = cursor_.position();
  std::string out;
  std::size_t from_column = at.column;
  if (at.pending_wrap) {
    out += '\r';
    from_column = 0;
  }
  if (row > at.row) AppendCursorDown(out, row - at.row);
  if (row < at.row) AppendCursorUp(out, at.row - row);
  if (column > from_column) AppendCursorForward(out, column - from_column);
  if (column < from_column) AppendCursorBack(out, from_column - column);
  return out;
}

std::string ScreenPainter::LeaveBelow(const EditBuffer& buffer) {
  std::string out;
  if (changed_) Refresh(out, buffer);
  const ScreenPoint end = layout_.PointAt(buffer.text(), buffer.text().size());
  if (end.row <= window_.bottom()) {
    cursor_.MoveTo(out, end.row - window_.top(), end.column);
  } else {
    cursor_.MoveTo(out, window_.height() - 1, 0);
  }
  out += "\r\n";
  return out;
}

}  // namespace ccommit
