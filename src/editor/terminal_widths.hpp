#pragma once

#include <array>
#include <cstddef>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

#include "text/grapheme.hpp"
#include "text/pictograph_age.hpp"

namespace ccommit {

// The Unicode versions that made pictographs wide, from 9.0 on, oldest
// first. A terminal draws a pictograph at the width of the version its
// width table was built from: one not yet wide in that version is one
// column there. Before 9.0 emoji were narrow (9.0 made the older ones wide
// along with its own), so a table older than 9.0 draws every emoji in one
// column; but the CJK symbols among the pictographs (〰 〽 ㊗ ㊙) were wide
// long before, and are two columns in every table.
inline constexpr UnicodeVersion kPictographVersions[] = {{9, 0},  {10, 0}, {11, 0}, {12, 0},
                                                         {13, 0}, {14, 0}, {15, 0}};
inline constexpr std::size_t kPictographVersionCount = std::size(kPictographVersions);

// Columns for each of kPictographVersions.
using ColumnsPerVersion = std::array<std::size_t, kPictographVersionCount>;

// How the terminal at hand draws the characters whose width terminals
// disagree on. The defaults are the widths the editor assumes until the
// terminal has told: utf8proc's.
struct TerminalWidths {
  // An emoji sequence of several code points that take columns (an emoji
  // with a skin tone, a zero-width joiner sequence, a flag): drawn `whole`
  // in `columns`, or split code point by code point, each in cells of its
  // own. Split, a zero-width joiner, a skin-tone modifier or a regional
  // indicator takes `columns`, as many as the terminal gives it (Vim's
  // terminal shows a joiner as "<200d>", in six).
  struct Sequence {
    bool whole = false;
    std::size_t columns = 0;
    bool operator==(const Sequence&) const = default;
  };

  std::size_t ambiguous = 1;          // East Asian ambiguous characters (“ … —)
  std::size_t selected_emoji = 1;     // a narrow pictograph with VS16 (❤️)
  // A pictograph added before Unicode 9.0 that 9.0 made wide (😀); not the
  // CJK symbols wide before it (〰), which every terminal draws in two.
  std::size_t wide_pictograph = 2;
  // A wide pictograph added in each of kPictographVersions (🤣 in 9.0 ...
  // 🫨 in 15.0): two columns where the terminal's width table knows it, one
  // where it is older, none where the terminal draws nothing at all for a
  // character its table does not know (tmux): such a pictograph is shown
  // escaped (see ShownGrapheme).
  ColumnsPerVersion added_pictograph = [] {
    ColumnsPerVersion columns;
    columns.fill(2);
    return columns;
  }();
  Sequence with_modifier{false, 2};   // 👍🏽
  Sequence joined{true, 2};           // 👨‍👩‍👧
  Sequence flag{false, 1};            // 🇨🇳
  bool operator==(const TerminalWidths&) const = default;
};

// The cells that a terminal with `widths` fills with the text grapheme
// `bytes` (described by `grapheme`, which takes columns): one run for a
// grapheme drawn whole, or one for each code point drawn in cells of its
// own, each run's bytes reaching to the next run's offset. A run may be
// wider than two columns (a joiner shown as "<200d>").
GraphemeCells CellsAs(const TerminalWidths& widths, std::string_view bytes,
                      const Grapheme& grapheme);

// The grapheme `bytes` (described by `grapheme`) as the editor shows it at
// a terminal with `widths`: a text grapheme that the terminal draws in no
// cell, though it takes columns (one that starts with a pictograph of a
// version measured at no columns), is shown escaped, as the characters
// every terminal hides are: of kind kUndrawn, as wide as its EscapedForm.
// Any other is as it is.
Grapheme ShownGrapheme(const TerminalWidths& widths, std::string_view bytes,
                       const Grapheme& grapheme);

// What a terminal reported of the columns each sample takes (see
// kWidthSamples), nothing where it did not say.
struct MeasuredColumns {
  std::optional<std::size_t> ambiguous;       // “
  std::optional<std::size_t> selected_emoji;  // ❤️
  std::optional<std::size_t> wide_pictograph; // 😀
  std::optional<std::size_t> with_modifier;   // 👍🏽
  std::optional<std::size_t> joined;          // 👨‍👩‍👧: three pictographs, two joiners
  std::optional<std::size_t> flag;            // 🇨🇳
  // A pictograph added in each of kPictographVersions: 🤣 🤩 🥰 🥱 🥲 🫠 🫨
  std::array<std::optional<std::size_t>, kPictographVersionCount> added_pictograph{};
};

// The samples drawn to measure a terminal, in the order of MeasuredColumns:
// one of each class, then a pictograph added in each of kPictographVersions
// (as DerivedAge.txt has them: U+1F923 9.0, U+1F929 10.0, U+1F970 11.0,
// U+1F971 12.0, U+1F972 13.0, U+1FAE0 14.0, U+1FAE8 15.0). Each is drawn
// from a row's first column, so the widest bounds the row the probe needs:
// the joined one, up to 18 columns where a joiner takes six.
inline constexpr std::string_view kWidthSamples[] = {
    "\u201C", "\u2764\uFE0F", "\U0001F600", "\U0001F44D\U0001F3FD",
    "\U0001F468\u200D\U0001F469\u200D\U0001F467", "\U0001F1E8\U0001F1F3",
    "\U0001F923", "\U0001F929", "\U0001F970", "\U0001F971", "\U0001F972", "\U0001FAE0",
    "\U0001FAE8",
};
inline constexpr std::size_t kWidthSampleCount = std::size(kWidthSamples);

// A sample's measure that no known way of drawing explains (say, a flag in
// three columns): its class keeps the default.
struct UnexplainedMeasure {
  std::string_view sample;  // one of kWidthSamples
  std::size_t columns = 0;  // what the terminal reported
  bool operator==(const UnexplainedMeasure&) const = default;
};

// The widths that explain what was measured, and the measures that none
// explains, in the order of kWidthSamples.
struct ExplainedMeasures {
  TerminalWidths widths;
  std::vector<UnexplainedMeasure> unexplained;
};
ExplainedMeasures ExplainMeasures(const MeasuredColumns& measured);

// ExplainMeasures' widths alone.
TerminalWidths WidthsFromMeasures(const MeasuredColumns& measured);

}  // namespace ccommit
