#include "editor/terminal_widths.hpp"

#include "text/utf8.hpp"
#include "text/width_classes.hpp"

namespace ccommit {
namespace {

struct CodePoints {
  char32_t value[kMaxGraphemeCodePoints];
  std::size_t offset[kMaxGraphemeCodePoints];
  std::size_t count = 0;
};

CodePoints Decode(std::string_view bytes) {
  CodePoints cps;
  for (std::size_t i = 0; i < bytes.size() && cps.count < kMaxGraphemeCodePoints;) {
    const DecodedChar d = DecodeUtf8(bytes.substr(i));
    const std::size_t length = d.length > 0 ? d.length : 1;
    cps.value[cps.count] = d.length > 0 ? d.code_point : 0xFFFD;
    cps.offset[cps.count++] = i;
    i += length;
  }
  return cps;
}

// The columns of a code point that is drawn in cells of its own, the one
// after it being `next` (0 at the end).
std::size_t OwnColumns(const TerminalWidths& widths, char32_t c, char32_t next) {
  const std::size_t width = CodePointWidth(c);
  if (width == 1 && next == kEmojiPresentationSelector && IsPictograph(c))
    return widths.selected_emoji;
  if (width == 2 && (IsPictograph(c) || IsEmojiModifier(c))) return widths.wide_pictograph;
  if (width == 1 && IsAmbiguousWidth(c)) return widths.ambiguous;
  return width;
}

GraphemeCells Whole(std::size_t columns) {
  GraphemeCells cells;
  cells.runs[0] = {0, columns};
  cells.count = 1;
  return cells;
}

// Code point by code point: a joiner takes `joiner` columns, and every other
// code point its own columns, a zero-width one joining the run before.
GraphemeCells Split(const TerminalWidths& widths, const CodePoints& cps, std::size_t joiner) {
  GraphemeCells cells;
  for (std::size_t i = 0; i < cps.count; ++i) {
    const char32_t next = i + 1 < cps.count ? cps.value[i + 1] : 0;
    const std::size_t columns = cps.value[i] == kZeroWidthJoiner
                                    ? joiner
                                    : OwnColumns(widths, cps.value[i], next);
    if (columns > 0 || cells.count == 0) cells.runs[cells.count++] = {cps.offset[i], columns};
  }
  return cells;
}

GraphemeCells DefaultCells(std::string_view bytes, const Grapheme& grapheme) {
  return grapheme.runs <= 1 ? Whole(grapheme.width) : CellsOf(bytes);
}

GraphemeCells MeasuredCells(const TerminalWidths& widths, std::string_view bytes,
                            const Grapheme& grapheme) {
  const CodePoints cps = Decode(bytes);
  bool joined = false, modified = false;
  for (std::size_t i = 1; i < cps.count; ++i) {
    joined = joined || cps.value[i] == kZeroWidthJoiner;
    modified = modified || IsEmojiModifier(cps.value[i]);
  }
  const auto sequence = [&](const TerminalWidths::Sequence& drawn, std::size_t joiner) {
    return drawn.whole ? Whole(drawn.columns) : Split(widths, cps, joiner);
  };
  if (joined) return sequence(widths.joined, widths.joined.columns);
  if (modified) return sequence(widths.with_modifier, 0);
  if (cps.count == 2 && IsRegionalIndicator(cps.value[0]) && IsRegionalIndicator(cps.value[1])) {
    if (widths.flag.whole) return Whole(widths.flag.columns);
    GraphemeCells cells;
    cells.runs[0] = {0, widths.flag.columns};
    cells.runs[1] = {cps.offset[1], widths.flag.columns};
    cells.count = 2;
    return cells;
  }
  if (grapheme.runs > 1) return CellsOf(bytes);
  const char32_t next = cps.count > 1 ? cps.value[1] : 0;
  return Whole(OwnColumns(widths, cps.value[0], next));
}

}  // namespace

GraphemeCells CellsAs(const TerminalWidths& widths, std::string_view bytes,
                      const Grapheme& grapheme) {
  if (bytes.size() == 1 || widths == TerminalWidths{}) return DefaultCells(bytes, grapheme);
  const GraphemeCells cells = MeasuredCells(widths, bytes, grapheme);
  // A grapheme takes columns whatever the terminal: one whose first code
  // point takes none is drawn as by default.
  if (cells.count == 0 || cells.runs[0].width == 0) return DefaultCells(bytes, grapheme);
  return cells;
}

TerminalWidths WidthsFromMeasures(const MeasuredColumns& measured) {
  TerminalWidths widths;
  const auto one_or_two = [](const std::optional<std::size_t>& m, std::size_t& field) {
    if (m && (*m == 1 || *m == 2)) field = *m;
  };
  one_or_two(measured.ambiguous, widths.ambiguous);
  one_or_two(measured.selected_emoji, widths.selected_emoji);
  one_or_two(measured.wide_pictograph, widths.wide_pictograph);
  const std::size_t e = widths.wide_pictograph;
  const auto whole = [](const std::optional<std::size_t>& m, TerminalWidths::Sequence& field) {
    if (m && (*m == 1 || *m == 2)) field = {true, *m};
  };
  if (measured.with_modifier) {
    if (*measured.with_modifier == 2 * e) {
      widths.with_modifier = {false, 0};
    } else {
      whole(measured.with_modifier, widths.with_modifier);
    }
  }
  if (measured.joined) {
    const std::size_t m = *measured.joined;
    if (m == 3 * e) {
      widths.joined = {false, 0};
    } else if (m == 3 * e + 2) {
      widths.joined = {false, 1};
    } else {
      whole(measured.joined, widths.joined);
    }
  }
  if (measured.flag) {
    if (*measured.flag == 4) widths.flag = {false, 2};
    if (*measured.flag == 2) widths.flag = {false, 1};
    if (*measured.flag == 1) widths.flag = {true, 1};
  }
  return widths;
}

}  // namespace ccommit
