#include "text/grapheme.hpp"

#include <algorithm>
#include <string>

#include <utf8proc.h>

#include "text/printable.hpp"
#include "text/utf8.hpp"
#include "text/white_space.hpp"
#include "text/width_classes.hpp"

namespace ccommit {
namespace {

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

// The tag characters (U+E0020..U+E007F). Only in a subdivision flag are
// they part of a character: the black flag, tag_spec characters
// (U+E0020..U+E007E) that name the region, and the cancel tag (U+E007F)
// that ends it. Anywhere else each is shown escaped.
bool IsTag(char32_t c) { return c >= 0xE0020 && c <= 0xE007F; }
constexpr char32_t kBlackFlag = 0x1F3F4;
constexpr char32_t kCancelTag = 0xE007F;
// Most tag_spec characters a flag holds: with its black flag and its cancel
// tag, as many code points as a grapheme keeps whole.
constexpr std::size_t kMaxFlagTags = kMaxGraphemeCodePoints - 2;

// A format character that is shown escaped wherever it stands: all but the
// two that an emoji may hold.
bool IsAlwaysEscaped(char32_t c) { return IsFormat(c) && c != kZeroWidthJoiner && !IsTag(c); }

int BoundClass(char32_t c) {
  return utf8proc_get_property(static_cast<utf8proc_int32_t>(c))->boundclass;
}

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

// A character that never joins its neighbours: an invalid byte, a control
// character, or a format character other than those an emoji holds.
bool StandsAlone(const Character& c) {
  return !c.valid || IsControl(c.code_point) || IsAlwaysEscaped(c.code_point);
}

bool IsRegionalIndicator(const Character& c) { return c.valid && ccommit::IsRegionalIndicator(c.code_point); }

// Regional indicators in a row that end right before `q`, counted up to
// `limit` (each takes four bytes).
std::size_t RegionalIndicatorsBefore(std::string_view text, std::size_t q,
                                     std::size_t limit = kCountedRunCodePoints) {
  // U+1F1E6..U+1F1FF are F0 9F 87 A6..BF: compared as bytes, as a long run
  // of them is counted often.
  const auto is_indicator = [text](std::size_t at) {
    const auto byte = [text, at](std::size_t k) {
      return static_cast<unsigned char>(text[at + k]);
    };
    return byte(0) == 0xF0 && byte(1) == 0x9F && byte(2) == 0x87 && byte(3) >= 0xA6 &&
           byte(3) <= 0xBF;
  };
  std::size_t count = 0;
  while (count < limit && q >= 4 && is_indicator(q - 4)) {
    ++count;
    q -= 4;
  }
  return count;
}

enum class TagKind { kNone, kSpec, kCancel };

// The tag that the bytes at `at` are, compared as bytes (tags are F3 A0 80
// A0..BF and F3 A0 81 80..BF), as a long run of them is looked over often.
TagKind TagAt(std::string_view text, std::size_t at) {
  if (at + 4 > text.size()) return TagKind::kNone;
  const auto byte = [text, at](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
  if (byte(0) != 0xF3 || byte(1) != 0xA0) return TagKind::kNone;
  if (byte(2) == 0x80) return byte(3) >= 0xA0 && byte(3) <= 0xBF ? TagKind::kSpec : TagKind::kNone;
  if (byte(2) != 0x81 || byte(3) < 0x80 || byte(3) > 0xBF) return TagKind::kNone;
  return byte(3) == 0xBF ? TagKind::kCancel : TagKind::kSpec;
}

// Whether the tag at `q` is part of a subdivision flag: a black flag, one
// to kMaxFlagTags tag_spec characters and the cancel tag. The black flag
// must start its run of joining characters (no joiner or prepended
// character before it that it could join), so that the whole flag is one
// grapheme, never cut. Looks at most a flag's length either way.
bool InFlag(std::string_view text, std::size_t q) {
  std::size_t specs = 0;
  for (std::size_t at = q;; at += 4) {
    const TagKind kind = TagAt(text, at);
    if (kind == TagKind::kCancel) break;
    if (kind != TagKind::kSpec || ++specs > kMaxFlagTags) return false;
  }
  std::size_t start = q;
  while (start >= 4 && TagAt(text, start - 4) == TagKind::kSpec) {
    if (++specs > kMaxFlagTags) return false;
    start -= 4;
  }
  if (specs == 0 || start < 4) return false;
  const std::size_t flag = start - 4;
  const Character base = CharacterAt(text, flag);
  if (!base.valid || base.code_point != kBlackFlag) return false;
  if (flag == 0) return true;
  const Character before = CharacterAt(text, CharacterStartAt(text, flag - 1));
  return !before.valid || (before.code_point != kZeroWidthJoiner &&
                           BoundClass(before.code_point) != UTF8PROC_BOUNDCLASS_PREPEND);
}

// Whether an emoji, then only extending characters, come before the
// zero-width joiner at `joiner`.
bool EmojiBeforeJoiner(std::string_view text, std::size_t joiner) {
  std::size_t q = joiner;
  for (std::size_t seen = 0; q > 0 && seen <= kCountedRunCodePoints; ++seen) {
    q = CharacterStartAt(text, q - 1);
    const Character c = CharacterAt(text, q);
    // A character shown escaped ends what could join: an emoji before a
    // non-joiner does not join what follows it.
    if (StandsAlone(c)) return false;
    if (IsTag(c.code_point)) return InFlag(text, q);
    const int c_class = BoundClass(c.code_point);
    if (c_class == UTF8PROC_BOUNDCLASS_EXTENDED_PICTOGRAPHIC) return true;
    if (c_class != UTF8PROC_BOUNDCLASS_EXTEND) return false;
  }
  return false;
}

constexpr std::size_t kUncounted = static_cast<std::size_t>(-1);

// A grapheme shown escaped: as wide as its escaped form.
Grapheme Escaped(Grapheme::Kind kind, std::string_view bytes) {
  return {kind, bytes.size(), EscapedForm(bytes).size(), 0};
}

// Whether the character `at` (at `q`) joins `before` (at `before_start`,
// ending at `q`) by the rules of grapheme clusters, each rule looking back
// a bounded way. `regional_indicators` is how many end at `q`, when the
// caller knows it.
bool JoinsNaturally(std::string_view text, std::size_t before_start, const Character& before,
                    std::size_t q, const Character& at,
                    std::size_t regional_indicators = kUncounted) {
  if (StandsAlone(before) || StandsAlone(at)) return false;
  // A zero-width joiner stays in a cluster only between two pictographs
  // (an emoji ZWJ sequence); tags only in a subdivision flag.
  if (at.code_point == kZeroWidthJoiner) {
    const std::size_t after = q + at.length;
    const Character next = after < text.size() ? CharacterAt(text, after) : Character{};
    return next.valid && IsPictograph(next.code_point) && EmojiBeforeJoiner(text, q);
  }
  if (IsTag(at.code_point))
    return (before.code_point == kBlackFlag || TagAt(text, before_start) == TagKind::kSpec) &&
           InFlag(text, q);
  if (IsTag(before.code_point)) {
    // What follows a flag joins it as it joins any emoji (a mark, a
    // joiner); nothing joins a tag that is shown escaped.
    return before.code_point == kCancelTag &&
           !utf8proc_grapheme_break(static_cast<utf8proc_int32_t>(before.code_point),
                                    static_cast<utf8proc_int32_t>(at.code_point)) &&
           InFlag(text, before_start);
  }
  const int before_class = BoundClass(before.code_point);
  const int at_class = BoundClass(at.code_point);
  if (before_class == UTF8PROC_BOUNDCLASS_REGIONAL_INDICATOR &&
      at_class == UTF8PROC_BOUNDCLASS_REGIONAL_INDICATOR) {
    // Paired from the start of their run: `at` completes a pair after an
    // odd number of them.
    if (regional_indicators == kUncounted) regional_indicators = RegionalIndicatorsBefore(text, q);
    return regional_indicators < kCountedRunCodePoints && regional_indicators % 2 == 1;
  }
  if (before.code_point == kZeroWidthJoiner)
    return at_class == UTF8PROC_BOUNDCLASS_EXTENDED_PICTOGRAPHIC &&
           EmojiBeforeJoiner(text, before_start);
  return !utf8proc_grapheme_break(static_cast<utf8proc_int32_t>(before.code_point),
                                  static_cast<utf8proc_int32_t>(at.code_point));
}

// How many code points join naturally in a row before the one at `q` (a
// character start), counted up to `limit`: its index in its run.
std::size_t IndexInRun(std::string_view text, std::size_t q, std::size_t limit) {
  Character at = CharacterAt(text, q);
  std::size_t index = 0;
  while (index < limit && q > 0) {
    const std::size_t before_start = CharacterStartAt(text, q - 1);
    const Character before = CharacterAt(text, before_start);
    if (!JoinsNaturally(text, before_start, before, q, at)) break;
    ++index;
    q = before_start;
    at = before;
  }
  return index;
}

// Whether a zero-width joiner at `index` in its run stands at a cut: the
// first or the last code point of a piece that the run is cut into. There
// it is a character of its own, shown escaped, so that a joiner written as
// it is never starts a character nor ends one that a pictograph after it
// would join on the screen (a terminal draws a pictograph after a joiner
// in the joiner's cell, whatever the editor counts).
bool IsJoinerCut(std::size_t index) {
  const std::size_t k = index % kMaxGraphemeCodePoints;
  return index > 0 && index < kCountedRunCodePoints && (k == 0 || k == kMaxGraphemeCodePoints - 1);
}

bool IsJoinerAt(std::string_view text, std::size_t q) {
  const Character c = CharacterAt(text, q);
  return c.valid && c.code_point == kZeroWidthJoiner;
}

// The start of the grapheme that holds the code point at `q`, whose index
// in its run is `index`.
std::size_t GraphemeStartOf(std::string_view text, std::size_t q, std::size_t index) {
  if (index >= kCountedRunCodePoints) return q;
  if (IsJoinerCut(index) && IsJoinerAt(text, q)) return q;
  const std::size_t k = index % kMaxGraphemeCodePoints;
  for (std::size_t back = k; back > 0; --back) q = CharacterStartAt(text, q - 1);
  // A joiner that opens the piece is a character of its own.
  if (k > 0 && IsJoinerCut(index - k) && IsJoinerAt(text, q)) q += CharacterAt(text, q).length;
  return q;
}

}  // namespace

std::size_t CodePointWidth(char32_t c) {
  if ((c >= 0x1160 && c <= 0x11FF) || (c >= 0xD7B0 && c <= 0xD7FF)) return 0;
  return static_cast<std::size_t>(utf8proc_charwidth(static_cast<utf8proc_int32_t>(c)));
}

Grapheme NextGrapheme(std::string_view text, std::size_t start) {
  return GraphemeWalker(text, start).Next();
}

GraphemeWalker::GraphemeWalker(std::string_view text, std::size_t start)
    : text_(text), offset_(start) {
  if (offset_ >= text_.size()) return;
  index_ = IndexInRun(text_, offset_, kCountedRunCodePoints);
  regional_indicators_ = RegionalIndicatorsBefore(text_, offset_);
}

Grapheme GraphemeWalker::Next() {
  if (offset_ >= text_.size()) return {};
  const std::size_t start = offset_;
  const auto step_over = [this](const Character& c) {
    offset_ += c.length;
    regional_indicators_ =
        IsRegionalIndicator(c) ? std::min(regional_indicators_ + 1, kCountedRunCodePoints) : 0;
  };
  const Character first = CharacterAt(text_, start);
  step_over(first);
  if (!first.valid) {
    index_ = 0;
    return Escaped(Grapheme::Kind::kInvalid, text_.substr(start, 1));
  }
  if (IsControl(first.code_point)) {
    index_ = 0;
    return Escaped(Grapheme::Kind::kControl, text_.substr(start, first.length));
  }

  if (first.code_point == kZeroWidthJoiner && IsJoinerCut(index_)) {
    // A joiner at a cut: alone, and the pictograph it joins carries on
    // the run.
    const Character next = offset_ < text_.size() ? CharacterAt(text_, offset_) : Character{};
    const bool joined = offset_ < text_.size() &&
                        JoinsNaturally(text_, start, first, offset_, next, regional_indicators_);
    index_ = joined ? index_ + 1 : 0;
    return Escaped(Grapheme::Kind::kFormat, text_.substr(start, first.length));
  }

  // A code point joined on by a zero-width joiner shares its cell, as
  // terminals draw emoji sequences; otherwise the widths add up.
  const std::size_t limit = index_ >= kCountedRunCodePoints
                                ? 1
                                : kMaxGraphemeCodePoints - index_ % kMaxGraphemeCodePoints;
  std::size_t width = CodePointWidth(first.code_point);
  std::size_t runs = width > 0 ? 1 : 0;
  Character previous = first;
  std::size_t previous_start = start;
  std::size_t count = 1;
  std::size_t next_index = 0;
  while (offset_ < text_.size()) {
    const Character next = CharacterAt(text_, offset_);
    if (!JoinsNaturally(text_, previous_start, previous, offset_, next, regional_indicators_))
      break;
    if (count == limit ||
        (next.code_point == kZeroWidthJoiner && IsJoinerCut(index_ + count))) {
      // Cut: the next code point goes on the same run.
      next_index = std::min(index_ + count, kCountedRunCodePoints);
      break;
    }
    if (previous.code_point != kZeroWidthJoiner) {
      const std::size_t next_width = CodePointWidth(next.code_point);
      width += next_width;
      runs += next_width > 0 ? 1 : 0;
    }
    previous = next;
    previous_start = offset_;
    step_over(next);
    ++count;
  }
  index_ = next_index;
  // A format character that joined nothing, such as a joiner between two
  // letters, is shown escaped.
  if (count == 1 && IsFormat(first.code_point))
    return Escaped(Grapheme::Kind::kFormat, text_.substr(start, first.length));
  return {Grapheme::Kind::kText, offset_ - start, width, runs};
}

std::size_t GraphemeBackWalker::Previous() {
  if (offset_ == 0) return 0;
  const std::size_t q = CharacterStartAt(text_, offset_ - 1);
  if (singles_ > 0) {
    --singles_;
    offset_ = q;
    return offset_;
  }
  // Looking back twice as far as needed tells of the code points before
  // this one too, so that a long run costs a bounded amount per step.
  const std::size_t index = IndexInRun(text_, q, 2 * kCountedRunCodePoints);
  if (index >= kCountedRunCodePoints) {
    singles_ = index - kCountedRunCodePoints;
  } else if (index == 0 && IsRegionalIndicator(CharacterAt(text_, q))) {
    // Deep in a run of regional indicators, each stands alone.
    const std::size_t before = RegionalIndicatorsBefore(text_, q, 2 * kCountedRunCodePoints);
    if (before >= kCountedRunCodePoints) singles_ = before - kCountedRunCodePoints;
  }
  offset_ = GraphemeStartOf(text_, q, index);
  return offset_;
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
  const std::size_t q = CharacterStartAt(text, position);
  return GraphemeStartOf(text, q, IndexInRun(text, q, kCountedRunCodePoints));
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

std::size_t BytesJoinedAcross(std::string_view before, std::string_view after) {
  if (before.empty() || after.empty()) return 0;
  if (IsContinuationByte(after[0])) {
    // It can only carry on a character that `before` ends in the middle of;
    // otherwise it is an invalid byte, which stands alone.
    std::size_t k = 1;
    while (k <= 3 && k <= before.size() && IsContinuationByte(before[before.size() - k])) ++k;
    if (k > 3 || k > before.size()) return 0;
    const auto lead = static_cast<unsigned char>(before[before.size() - k]);
    const std::size_t expected = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (expected <= k) return 0;
  } else {
    // Two characters that certainly do not join (most pairs) decide it.
    const std::size_t before_start = CharacterStartAt(before, before.size() - 1);
    const Character last = CharacterAt(before, before_start);
    const Character first = CharacterAt(after, 0);
    if (StandsAlone(last) || StandsAlone(first)) return 0;
    const int last_class = BoundClass(last.code_point);
    const int first_class = BoundClass(first.code_point);
    const bool looks_back = (last_class == UTF8PROC_BOUNDCLASS_REGIONAL_INDICATOR &&
                             first_class == UTF8PROC_BOUNDCLASS_REGIONAL_INDICATOR) ||
                            last.code_point == kZeroWidthJoiner ||
                            first.code_point == kZeroWidthJoiner || IsTag(last.code_point) ||
                            IsTag(first.code_point);
    if (!looks_back && utf8proc_grapheme_break(static_cast<utf8proc_int32_t>(last.code_point),
                                               static_cast<utf8proc_int32_t>(first.code_point)))
      return 0;
  }
  // The two joined: decide on as much of each as a boundary depends on (the
  // code points looked back over, each of four bytes at most, and what
  // looking back from them takes; a grapheme's code points after it).
  constexpr std::size_t kBack = 2 * 4 * (2 * kCountedRunCodePoints);
  constexpr std::size_t kAhead = 4 * (kMaxGraphemeCodePoints + 1);
  const std::size_t back = std::min(before.size(), kBack);
  std::string window(before.substr(before.size() - back));
  window.append(after.substr(0, kAhead));
  return std::min(GraphemeBoundaryAtOrAfter(window, back) - back, after.size());
}

bool IsWhiteSpaceGrapheme(std::string_view text, std::size_t start) {
  std::string_view grapheme = text.substr(start, NextGrapheme(text, start).length);
  return !grapheme.empty() && TrimWhiteSpace(grapheme).empty();
}

std::string EscapedForm(std::string_view grapheme) {
  std::string form;
  for (std::size_t i = 0; i < grapheme.size();) {
    const Character c = CharacterAt(grapheme, i);
    if (!c.valid) {
      AppendByteEscape(form, static_cast<unsigned char>(grapheme[i]));
    } else if (c.code_point < 0x80) {
      form += '^';
      form += c.code_point == 0x7F ? '?' : static_cast<char>(c.code_point + 0x40);
    } else {
      AppendCodePointEscape(form, c.code_point);
    }
    i += c.valid ? c.length : 1;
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
