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
// Two kinds of format characters are part of emoji and stay in their
// clusters: the zero-width joiner between two pictographs (an emoji ZWJ
// sequence, such as a family) and the tags of a subdivision flag (the
// black flag U+1F3F4, one to 30 tag_spec characters U+E0020..U+E007E and
// the cancel tag U+E007F). A joiner anywhere else (between letters, after
// a mark or an escaped character, at the start of a character) and a tag
// anywhere else (after another emoji, without its cancel tag, alone) join
// nothing that a terminal draws, and are shown escaped like the other
// format characters; nothing joins them either. Variation selectors are
// marks, not format characters.
struct Grapheme {
  enum class Kind {
    kText,     // shown as it is
    kControl,  // a C0 or C1 control character or DEL, shown escaped
    kFormat,   // a format character or a line or paragraph separator
               // (Unicode general categories Cf, Zl and Zp), shown escaped
    kInvalid,  // one byte that is not part of valid UTF-8, shown escaped
    kUndrawn,  // text that the terminal at hand draws in no cell (a
               // pictograph newer than its width table, where it measured
               // so), shown escaped; NextGrapheme never gives it, the
               // editor makes it of a kText grapheme for such a terminal
  };
  Kind kind = Kind::kText;
  std::size_t length = 0;  // bytes
  std::size_t width = 0;   // terminal columns
  std::size_t runs = 0;    // code points that take columns (see GraphemeCells)
};

// Longest cluster kept whole, in code points. A longer run of joining
// characters (a base with hundreds of combining marks) is cut into clusters
// of this many, so that no single character costs more than a bounded
// amount of work or of screen output. A zero-width joiner right before or
// right after such a cut is a character of its own, shown escaped: written
// as it is, it would make the terminal draw the pictograph after it in the
// joiner's cell, in fewer columns than the editor counts.
inline constexpr std::size_t kMaxGraphemeCodePoints = 32;

// Columns that a terminal gives a code point, as utf8proc has them, but for
// the Hangul vowel and final consonant jamo: they join the syllable before
// them, as the C library's wcwidth has them, where utf8proc gives them a
// column of their own.
std::size_t CodePointWidth(char32_t c);

// How far back a boundary is looked for, in code points. The first this
// many code points of a run of joining characters are cut into clusters of
// kMaxGraphemeCodePoints counted from the run's start; every code point
// after them is a cluster of its own. So whether a point is a boundary
// depends only on the code points shortly before it, and every scan,
// forward or back and from wherever it starts, finds the same boundaries
// at a cost that does not grow with the run. The same bound is kept for
// the rules that look back past one character: pairs of regional
// indicators (a longer run of them is left unpaired from there on) and an
// emoji's extending characters before a zero-width joiner.
inline constexpr std::size_t kCountedRunCodePoints = 4 * kMaxGraphemeCodePoints;

// The grapheme that starts at `start`, which must be the start of one (the
// start of the text or the end of an earlier grapheme). Empty (length 0) only
// at the end of the text.
Grapheme NextGrapheme(std::string_view text, std::size_t start);

// The graphemes of a text one after another from the start of one: what
// NextGrapheme gives, with what it would look back for carried along, so
// that each step costs work in proportion to its own bytes.
class GraphemeWalker {
 public:
  GraphemeWalker(std::string_view text, std::size_t start);

  std::size_t offset() const { return offset_; }
  // The grapheme at offset() (empty at the end of the text), stepped over.
  Grapheme Next();

 private:
  std::string_view text_;
  std::size_t offset_;
  std::size_t index_ = 0;              // of offset()'s code point in its run, up to the bound
  std::size_t regional_indicators_ = 0;  // in a row right before offset(), up to the bound
};

// The graphemes of a text one before another from a boundary; each step
// costs a bounded amount of work on average, also in a long run of joining
// characters.
class GraphemeBackWalker {
 public:
  GraphemeBackWalker(std::string_view text, std::size_t end) : text_(text), offset_(end) {}

  std::size_t offset() const { return offset_; }
  // Steps back over the grapheme that ends at offset() and returns its
  // start; 0 stays 0.
  std::size_t Previous();

 private:
  std::string_view text_;
  std::size_t offset_;
  std::size_t singles_ = 0;  // graphemes before offset() known to be one code point each
};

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
// (0 when `end` is 0). Looks back at most kCountedRunCodePoints code points.
std::size_t PreviousGraphemeStart(std::string_view text, std::size_t end);

// The start of the grapheme that contains the byte at `position`; `position`
// itself when it already starts one or is the end of the text.
std::size_t GraphemeStartAtOrBefore(std::string_view text, std::size_t position);

// The end of the grapheme that contains the byte before `position` when
// `position` falls inside a grapheme; `position` itself when it is a
// boundary.
std::size_t GraphemeBoundaryAtOrAfter(std::string_view text, std::size_t position);

// How many bytes at the start of `after` belong to the grapheme that holds
// the last byte of `before`, when `after` follows `before`: 0 when the end
// of `before` is a boundary. Looks at a bounded part of each.
std::size_t BytesJoinedAcross(std::string_view before, std::string_view after);

// Whether the grapheme at `start` is white space (its first character has
// the Unicode White_Space property).
bool IsWhiteSpaceGrapheme(std::string_view text, std::size_t start);

// The text an escaped grapheme is shown as: "^A".."^_" and "^?" for the C0
// controls and DEL, "\u0080".."\u009f" for the C1 controls, "\uNNNN" or
// "\UNNNNNNNN" for a format character ("\u200b", "\ufeff") or any other
// code point ("\U0001fae8"), "\xNN" for a byte that is not valid UTF-8;
// for a grapheme of several code points (an emoji sequence the terminal
// draws as nothing), each one's in turn. Its length is the grapheme's
// width.
std::string EscapedForm(std::string_view grapheme);

// Appends what shows the grapheme `bytes` (described by `grapheme`): its
// own bytes, or its escaped form between `mark` and `unmark` (for a
// terminal, the sequences that set reverse video and reset it, so that the
// form cannot be taken for typed text).
void AppendShown(std::string& out, std::string_view bytes, const Grapheme& grapheme,
                 std::string_view mark = {}, std::string_view unmark = {});

}  // namespace ccommit
