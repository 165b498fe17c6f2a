#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ccommit {

// A user-perceived character of a text: a grapheme cluster (a base with its
// combining marks, an emoji sequence, a flag), or a single byte that is not
// valid UTF-8, or a single control or format character. Controls, format
// characters and invalid bytes never join a cluster with their neighbours,
// so each can be shown in an escaped form of its own, and the screen shows
// every character that is there.
//
// Two format characters are part of emoji and stay in their clusters: the
// zero-width joiner between two pictographs (an emoji ZWJ sequence, such as
// a family) and the tags after a pictograph (a subdivision flag). A joiner
// anywhere else (between letters, after a mark, at the start) joins nothing
// that a terminal draws, and is shown escaped like the other format
// characters. Variation selectors are marks, not format characters.
struct Grapheme {
  enum class Kind {
    kText,     // shown as it is
    kControl,  // a C0 or C1 control character or DEL, shown escaped
    kFormat,   // a format character or a line or paragraph separator
               // (Unicode general categories Cf, Zl and Zp), shown escaped
    kInvalid,  // one byte that is not part of valid UTF-8, shown escaped
  };
  Kind kind = Kind::kText;
  std::size_t length = 0;  // bytes
  std::size_t width = 0;   // terminal columns
  std::size_t runs = 0;    // code points that take columns (see GraphemeCells)
};

// Longest cluster kept whole, in code points. A longer run of joining
// characters (a base with hundreds of combining marks) is cut into clusters
// of this many, so that no single character costs more than a bounded
// amount of work or of screen output.
inline constexpr std::size_t kMaxGraphemeCodePoints = 32;

// Columns that a terminal gives a code point, as utf8proc has them, but for
// the Hangul vowel and final consonant jamo: they join the syllable before
// them, as the C library's wcwidth has them, where utf8proc gives them a
// column of their own.
std::size_t CodePointWidth(char32_t c);

// The grapheme that starts at `start`, which must be the start of one (the
// start of the text or the end of an earlier grapheme). Empty (length 0) only
// at the end of the text.
Grapheme NextGrapheme(std::string_view text, std::size_t start);

// How a terminal fills cells with a text grapheme: code point by code
// point, each taking its own width, a zero-width one (or one after a
// zero-width joiner) joining the cell before. So a grapheme wider than two
// columns (an emoji with a skin tone) can be split over two rows.
struct GraphemeCells {
  struct Run {
    std::size_t offset = 0;  // where its bytes start in the grapheme
    std::size_t width = 0;   // columns; > 0
  };
  Run runs[kMaxGraphemeCodePoints];
  std::size_t count = 0;
};
// The runs of the text grapheme `grapheme` (its bytes, whole). Each run's
// bytes reach to the next run's offset, or to the end of the grapheme.
GraphemeCells CellsOf(std::string_view grapheme);

// The start of the grapheme that ends at or contains the byte before `end`
// (0 when `end` is 0). Scans back to a point that is a boundary whatever
// comes before it, then forward; in ordinary text that is a few characters.
std::size_t PreviousGraphemeStart(std::string_view text, std::size_t end);

// The start of the grapheme that contains the byte at `position`; `position`
// itself when it already starts one or is the end of the text.
std::size_t GraphemeStartAtOrBefore(std::string_view text, std::size_t position);

// The end of the grapheme that contains the byte before `position` when
// `position` falls inside a grapheme; `position` itself when it is a
// boundary.
std::size_t GraphemeBoundaryAtOrAfter(std::string_view text, std::size_t position);

// Whether the grapheme at `start` is white space (its first character has
// the Unicode White_Space property).
bool IsWhiteSpaceGrapheme(std::string_view text, std::size_t start);

// The text an escaped grapheme is shown as: "^A".."^_" and "^?" for the C0
// controls and DEL, "\u0080".."\u009f" for the C1 controls, "\uNNNN" or
// "\UNNNNNNNN" for a format character ("\u200b", "\ufeff"), "\xNN" for a
// byte that is not valid UTF-8. Its length is the grapheme's width.
std::string EscapedForm(std::string_view grapheme);

// Appends what shows the grapheme `bytes` (described by `grapheme`): its
// own bytes, or its escaped form between `mark` and `unmark` (for a
// terminal, the sequences that set reverse video and reset it, so that the
// form cannot be taken for typed text).
void AppendShown(std::string& out, std::string_view bytes, const Grapheme& grapheme,
                 std::string_view mark = {}, std::string_view unmark = {});

}  // namespace ccommit
