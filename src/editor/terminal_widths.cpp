#include "editor/terminal_widths.hpp"

#include "text/pictograph_age.hpp"
#include "text/utf8.hpp"
#include "text/width_classes.hpp"

namespace ccommit {
namespace {

// The most columns a part of a sequence drawn split is taken to fill: a
// code point that a terminal shows escaped (Vim's terminal shows a joiner
// as "<200d>", a skin tone it does not know as "<1f3fd>").
constexpr std::size_t kWidestPart = 8;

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

// Unicode 5.0: the oldest width tables terminals draw by (Markus Kuhn's
// wcwidth, which xterm.js's own table is) are of it.
constexpr UnicodeVersion kOldestWidthTable{5, 0};

// The columns of a wide pictograph: by the Unicode version that made it
// wide. One wide since the oldest tables (a CJK symbol, 〰 ㊗) is wide in
// every terminal. One made wide by 9.0 along with the emoji of before (😀),
// or wide since a version between (🈂, 6.0, narrow where the table is
// older), is drawn as 😀; one added since, as its version's sample.
std::size_t PictographColumns(const TerminalWidths& widths, char32_t c) {
  const std::optional<UnicodeVersion> added = WidePictographAge(c);
  const std::optional<UnicodeVersion> wide_since = WidePictographWideSince(c);
  if (!added || !wide_since) return widths.wide_pictograph;
  if (*wide_since <= kOldestWidthTable) return 2;
  if (*added < kPictographVersions[0]) return widths.wide_pictograph;
  for (std::size_t i = kPictographVersionCount; i-- > 0;)
    if (*wide_since >= kPictographVersions[i]) return widths.added_pictograph[i];
  return widths.wide_pictograph;
}

// The columns of a code point that is drawn in cells of its own, the one
// after it being `next` (0 at the end).
std::size_t OwnColumns(const TerminalWidths& widths, char32_t c, char32_t next) {
  const std::size_t width = CodePointWidth(c);
  if (width == 1 && next == kEmojiPresentationSelector && IsPictograph(c))
    return widths.selected_emoji;
  if (width == 2 && (IsPictograph(c) || IsEmojiModifier(c))) return PictographColumns(widths, c);
  if (width == 1 && IsAmbiguousWidth(c)) return widths.ambiguous;
  return width;
}

GraphemeCells Whole(std::size_t columns) {
  GraphemeCells cells;
  cells.runs[0] = {0, columns};
  cells.count = 1;
  return cells;
}

// Code point by code point: a joiner takes `joiner` columns, a skin-tone
// modifier after a pictograph what the terminal gives it in an emoji with a
// skin tone (none when it draws that whole), and every other code point its
// own columns, a zero-width one joining the run before.
GraphemeCells Split(const TerminalWidths& widths, const CodePoints& cps, std::size_t joiner) {
  GraphemeCells cells;
  for (std::size_t i = 0; i < cps.count; ++i) {
    const char32_t c = cps.value[i];
    const char32_t next = i + 1 < cps.count ? cps.value[i + 1] : 0;
    std::size_t columns = OwnColumns(widths, c, next);
    if (c == kZeroWidthJoiner) {
      columns = joiner;
    } else if (i > 0 && IsEmojiModifier(c)) {
      columns = widths.with_modifier.whole ? 0 : widths.with_modifier.columns;
    }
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
  // A lone regional indicator (the first half of a flag being typed) is
  // drawn as one of a split flag's.
  if (cps.count == 1 && IsRegionalIndicator(cps.value[0]) && !widths.flag.whole)
    return Whole(widths.flag.columns);
  if (grapheme.runs > 1) return CellsOf(bytes);
  const char32_t next = cps.count > 1 ? cps.value[1] : 0;
  return Whole(OwnColumns(widths, cps.value[0], next));
}

// Whether the terminal draws some pictograph in no cell.
bool DrawsSomePictographAsNothing(const TerminalWidths& widths) {
  for (const std::size_t columns : widths.added_pictograph)
    if (columns == 0) return true;
  return false;
}

// Whether the text grapheme `bytes`, which takes columns, starts with a
// code point that the terminal draws in no cell.
bool DrawsAsNothing(const TerminalWidths& widths, std::string_view bytes) {
  const DecodedChar first = DecodeUtf8(bytes);
  if (first.length == 0 || CodePointWidth(first.code_point) != 2) return false;
  if (!IsPictograph(first.code_point) && !IsEmojiModifier(first.code_point)) return false;
  return PictographColumns(widths, first.code_point) == 0;
}

}  // namespace

Grapheme ShownGrapheme(const TerminalWidths& widths, std::string_view bytes,
                       const Grapheme& grapheme) {
  if (grapheme.kind != Grapheme::Kind::kText || grapheme.width == 0 ||
      !DrawsSomePictographAsNothing(widths) || !DrawsAsNothing(widths, bytes))
    return grapheme;
  return {Grapheme::Kind::kUndrawn, grapheme.length, EscapedForm(bytes).size(), 0};
}

GraphemeCells CellsAs(const TerminalWidths& widths, std::string_view bytes,
                      const Grapheme& grapheme) {
  if (bytes.size() == 1 || widths == TerminalWidths{}) return DefaultCells(bytes, grapheme);
  const GraphemeCells cells = MeasuredCells(widths, bytes, grapheme);
  // A grapheme takes columns whatever the terminal: one whose first code
  // point takes none is drawn as by default.
  if (cells.count == 0 || cells.runs[0].width == 0) return DefaultCells(bytes, grapheme);
  return cells;
}

ExplainedMeasures ExplainMeasures(const MeasuredColumns& measured) {
  ExplainedMeasures explained;
  TerminalWidths& widths = explained.widths;
  // Each class in the order of kWidthSamples: `explain(columns)` says
  // whether a way of drawing explains the measure, and sets the class.
  std::size_t sample = 0;
  const auto take = [&](const std::optional<std::size_t>& columns, auto explain) {
    if (columns && !explain(*columns))
      explained.unexplained.push_back({kWidthSamples[sample], *columns});
    ++sample;
  };
  const auto one_or_two = [](std::size_t& field) {
    return [&field](std::size_t columns) {
      if (columns != 1 && columns != 2) return false;
      field = columns;
      return true;
    };
  };
  take(measured.ambiguous, one_or_two(widths.ambiguous));
  take(measured.selected_emoji, one_or_two(widths.selected_emoji));
  take(measured.wide_pictograph, one_or_two(widths.wide_pictograph));
  // The sequences' pictographs were all added before 9.0.
  const std::size_t e = widths.wide_pictograph;
  widths.with_modifier = {false, e};
  take(measured.with_modifier, [&](std::size_t columns) {
    if (columns == 2 * e) return true;  // the modifier drawn as the pictograph is
    if (columns == 1 || columns == 2) {
      widths.with_modifier = {true, columns};
    } else if (columns > e && columns - e <= kWidestPart) {
      widths.with_modifier = {false, columns - e};
    } else {
      return false;
    }
    return true;
  });
  take(measured.joined, [&](std::size_t columns) {
    if (columns >= 3 * e && (columns - 3 * e) % 2 == 0 && (columns - 3 * e) / 2 <= kWidestPart) {
      widths.joined = {false, (columns - 3 * e) / 2};  // each joiner in cells of its own
    } else if (columns == 1 || columns == 2) {
      widths.joined = {true, columns};
    } else {
      return false;
    }
    return true;
  });
  take(measured.flag, [&](std::size_t columns) {
    if (columns == 1) {
      widths.flag = {true, 1};
    } else if (columns > 0 && columns % 2 == 0 && columns / 2 <= kWidestPart) {
      widths.flag = {false, columns / 2};  // a flag of 2 may also be whole: see WidthProbe
    } else {
      return false;
    }
    return true;
  });
  // A version not measured (or not explained) is drawn as the one before.
  // None of a version's pictographs drawn (in no column) is a way of
  // drawing too: the terminal's C library does not know them (tmux).
  std::size_t before = e;
  for (std::size_t i = 0; i < kPictographVersionCount; ++i) {
    std::size_t& field = widths.added_pictograph[i];
    field = before;
    take(measured.added_pictograph[i], [&](std::size_t columns) {
      if (columns > 2) return false;
      field = columns;
      return true;
    });
    before = field;
  }
  return explained;
}

TerminalWidths WidthsFromMeasures(const MeasuredColumns& measured) {
  return ExplainMeasures(measured).widths;
}

}  // namespace ccommit
