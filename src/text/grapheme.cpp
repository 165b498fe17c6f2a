#include "text/grapheme.hpp"

#include <utf8proc.h>

#include "text/printable.hpp"
#include "text/utf8.hpp"
#include "text/white_space.hpp"

namespace ccommit {
namespace {

constexpr char32_t kZeroWidthJoiner = 0x200D;

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// A format character (general category Cf: zero-width spaces, joiners and
// non-joiners, direction marks, embeddings, overrides and isolates, the
// byte order mark, the soft hyphen, invisible operators, tags) or a line or
// paragraph separator. Terminals draw them as nothing, or each in its own
// way, and some turn what follows around: they are shown escaped.
bool IsFormat(char32_t c) {
  const utf8proc_category_t category = utf8proc_category(static_cast<utf8proc_int32_t>(c));
  return category == UTF8PROC_CATEGORY_CF || category == UTF8PROC_CATEGORY_ZL ||
         category == UTF8PROC_CATEGORY_ZP;
}

// The tag characters that spell out an emoji tag sequence (a subdivision
// flag) after its pictograph, and the cancel tag that ends it.
bool IsTag(char32_t c) { return c >= 0xE0020 && c <= 0xE007F; }

// A format character that is shown escaped wherever it stands: all but the
// two that an emoji may hold.
bool IsAlwaysEscaped(char32_t c) { return IsFormat(c) && c != kZeroWidthJoiner && !IsTag(c); }

int BoundClass(char32_t c) {
  return utf8proc_get_property(static_cast<utf8proc_int32_t>(c))->boundclass;
}

bool IsPictograph(char32_t c) { return BoundClass(c) == UTF8PROC_BOUNDCLASS_EXTENDED_PICTOGRAPHIC; }

// The start of the character (a valid UTF-8 sequence, or a single byte that
// is not part of one) that holds the byte at `i`.
std::size_t CharacterStartAt(std::string_view text, std::size_t i) {
  std::size_t s = i;
  while (s > 0 && IsContinuationByte(text[s]) && i - s < 3) --s;
  if (!IsContinuationByte(text[s]) && DecodeUtf8(text.substr(s)).length > i - s) return s;
  return i;
}

// The character at `i`, which starts one; an invalid byte has length 1 and
// is marked by `valid` false.
struct Character {
  char32_t code_point = 0;
  std::size_t length = 1;
  bool valid = false;
};
Character CharacterAt(std::string_view text, std::size_t i) {
  DecodedChar d = DecodeUtf8(text.substr(i));
  if (d.length == 0) return {};
  return {d.code_point, d.length, true};
}

// Whether a grapheme boundary lies before the character at `q` (a character
// start) whatever precedes the character before it: the rules that look
// further back (emoji sequences, pairs of regional indicators) cannot apply
// there.
bool IsCertainBoundary(std::string_view text, std::size_t q) {
  if (q == 0 || q >= text.size()) return true;
  Character after = CharacterAt(text, q);
  Character before = CharacterAt(text, CharacterStartAt(text, q - 1));
  if (!after.valid || !before.valid) return true;
  if (IsControl(after.code_point) || IsControl(before.code_point)) return true;
  if (IsAlwaysEscaped(after.code_point) || IsAlwaysEscaped(before.code_point)) return true;
  const int after_class = BoundClass(after.code_point);
  const int before_class = BoundClass(before.code_point);
  const auto is_control_class = [](int c) {
    return c == UTF8PROC_BOUNDCLASS_CONTROL || c == UTF8PROC_BOUNDCLASS_CR ||
           c == UTF8PROC_BOUNDCLASS_LF;
  };
  if (is_control_class(after_class) || is_control_class(before_class)) return true;
  return after_class == UTF8PROC_BOUNDCLASS_OTHER && before_class != UTF8PROC_BOUNDCLASS_PREPEND;
}

// The nearest point at or before `q` (a character start) that is a certain
// boundary.
std::size_t CertainBoundaryAtOrBefore(std::string_view text, std::size_t q) {
  while (!IsCertainBoundary(text, q)) q = CharacterStartAt(text, q - 1);
  return q;
}

// Whether the format character `c` at `at`, which utf8proc would join to
// the grapheme before it, stays in it as part of an emoji: a zero-width
// joiner between two pictographs (an emoji ZWJ sequence) when both fit in
// the grapheme, which holds `count` code points before it, or a tag after
// the pictograph or another tag (an emoji tag sequence). `previous` is the
// code point before it, `state` utf8proc's break state after it.
bool JoinsEmoji(std::string_view text, std::size_t at, const Character& c, char32_t previous,
                utf8proc_int32_t state, std::size_t count) {
  if (IsTag(c.code_point)) return IsTag(previous) || IsPictograph(previous);
  if (c.code_point != kZeroWidthJoiner || count + 1 >= kMaxGraphemeCodePoints) return false;
  const Character after = at + c.length < text.size() ? CharacterAt(text, at + c.length) : Character{};
  return after.valid && IsPictograph(after.code_point) &&
         !utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(c.code_point),
                                           static_cast<utf8proc_int32_t>(after.code_point), &state);
}

// A grapheme shown escaped: as wide as its escaped form.
Grapheme Escaped(Grapheme::Kind kind, std::string_view bytes) {
  return {kind, bytes.size(), EscapedForm(bytes).size(), 0};
}

}  // namespace

std::size_t CodePointWidth(char32_t c) {
  if ((c >= 0x1160 && c <= 0x11FF) || (c >= 0xD7B0 && c <= 0xD7FF)) return 0;
  return static_cast<std::size_t>(utf8proc_charwidth(static_cast<utf8proc_int32_t>(c)));
}

Grapheme NextGrapheme(std::string_view text, std::size_t start) {
  if (start >= text.size()) return {};
  const Character first = CharacterAt(text, start);
  if (!first.valid) return Escaped(Grapheme::Kind::kInvalid, text.substr(start, 1));
  if (IsControl(first.code_point))
    return Escaped(Grapheme::Kind::kControl, text.substr(start, first.length));
  if (IsFormat(first.code_point))
    return Escaped(Grapheme::Kind::kFormat, text.substr(start, first.length));

  // A code point joined on by a zero-width joiner shares its cell, as
  // terminals draw emoji sequences; otherwise the widths add up.
  std::size_t width = CodePointWidth(first.code_point);
  std::size_t runs = width > 0 ? 1 : 0;
  std::size_t end = start + first.length;
  char32_t previous = first.code_point;
  utf8proc_int32_t state = 0;
  for (std::size_t count = 1; count < kMaxGraphemeCodePoints && end < text.size(); ++count) {
    const Character next = CharacterAt(text, end);
    if (!next.valid || IsControl(next.code_point)) break;
    if (utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(previous),
                                         static_cast<utf8proc_int32_t>(next.code_point), &state))
      break;
    if (IsFormat(next.code_point) && !JoinsEmoji(text, end, next, previous, state, count)) break;
    if (previous != kZeroWidthJoiner) {
      const std::size_t next_width = CodePointWidth(next.code_point);
      width += next_width;
      runs += next_width > 0 ? 1 : 0;
    }
    previous = next.code_point;
    end += next.length;
  }
  return {Grapheme::Kind::kText, end - start, width, runs};
}

GraphemeCells CellsOf(std::string_view grapheme) {
  GraphemeCells cells;
  char32_t previous = 0;
  for (std::size_t i = 0; i < grapheme.size();) {
    const Character c = CharacterAt(grapheme, i);
    const std::size_t width =
        previous == kZeroWidthJoiner || !c.valid ? 0 : CodePointWidth(c.code_point);
    if (width > 0 && cells.count < kMaxGraphemeCodePoints) cells.runs[cells.count++] = {i, width};
    previous = c.code_point;
    i += c.length;
  }
  return cells;
}

std::size_t GraphemeStartAtOrBefore(std::string_view text, std::size_t position) {
  if (position == 0 || position >= text.size()) return position;
  std::size_t q = CertainBoundaryAtOrBefore(text, CharacterStartAt(text, position));
  for (;;) {
    std::size_t next = q + NextGrapheme(text, q).length;
    if (next > position) return q;
    q = next;
  }
}

std::size_t PreviousGraphemeStart(std::string_view text, std::size_t end) {
  if (end == 0) return 0;
  return GraphemeStartAtOrBefore(text, end - 1);
}

std::size_t GraphemeBoundaryAtOrAfter(std::string_view text, std::size_t position) {
  std::size_t start = GraphemeStartAtOrBefore(text, position);
  if (start == position) return position;
  return start + NextGrapheme(text, start).length;
}

bool IsWhiteSpaceGrapheme(std::string_view text, std::size_t start) {
  std::string_view grapheme = text.substr(start, NextGrapheme(text, start).length);
  return !grapheme.empty() && TrimWhiteSpace(grapheme).empty();
}

std::string EscapedForm(std::string_view grapheme) {
  std::string form;
  const Character c = CharacterAt(grapheme, 0);
  if (!c.valid) {
    AppendByteEscape(form, static_cast<unsigned char>(grapheme[0]));
  } else if (c.code_point < 0x80) {
    form += '^';
    form += c.code_point == 0x7F ? '?' : static_cast<char>(c.code_point + 0x40);
  } else {
    AppendCodePointEscape(form, c.code_point);
  }
  return form;
}

void AppendShown(std::string& out, std::string_view bytes, const Grapheme& grapheme,
                 std::string_view mark, std::string_view unmark) {
  if (grapheme.kind == Grapheme::Kind::kText) {
    out += bytes;
    return;
  }
  out += mark;
  out += EscapedForm(bytes);
  out += unmark;
}

}  // namespace ccommit
