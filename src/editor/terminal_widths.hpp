#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "text/grapheme.hpp"

namespace ccommit {

// How the terminal at hand draws the characters whose width terminals
// disagree on. The defaults are the widths the editor assumes until the
// terminal has told: utf8proc's.
struct TerminalWidths {
  // An emoji sequence of several code points that take columns (an emoji
  // with a skin tone, a zero-width joiner sequence, a flag): drawn `whole`
  // in `columns`, or split code point by code point, each in cells of its
  // own; split, a zero-width joiner takes `columns` (0 or 1) and a regional
  // indicator `columns` (1 or 2).
  struct Sequence {
    bool whole = false;
    std::size_t columns = 0;
    bool operator==(const Sequence&) const = default;
  };

  std::size_t ambiguous = 1;          // East Asian ambiguous characters (“ … —)
  std::size_t selected_emoji = 1;     // a narrow pictograph with VS16 (❤️)
  std::size_t wide_pictograph = 2;    // a pictograph that is wide by itself (😀)
  Sequence with_modifier{false, 0};   // 👍🏽
  Sequence joined{true, 2};           // 👨‍👩‍👧
  Sequence flag{false, 1};            // 🇨🇳
  bool operator==(const TerminalWidths&) const = default;
};

// The cells that a terminal with `widths` fills with the text grapheme
// `bytes` (described by `grapheme`, which takes columns): one run for a
// grapheme drawn whole, or one for each code point drawn in cells of its
// own, each run's bytes reaching to the next run's offset.
GraphemeCells CellsAs(const TerminalWidths& widths, std::string_view bytes,
                      const Grapheme& grapheme);

// What a terminal reported of the columns each sample takes (see
// WidthSamples), nothing where it did not say.
struct MeasuredColumns {
  std::optional<std::size_t> ambiguous;       // “
  std::optional<std::size_t> selected_emoji;  // ❤️
  std::optional<std::size_t> wide_pictograph; // 😀
  std::optional<std::size_t> with_modifier;   // 👍🏽
  std::optional<std::size_t> joined;          // 👨‍👩‍👧: three pictographs, two joiners
  std::optional<std::size_t> flag;            // 🇨🇳
};

// The samples drawn to measure a terminal, in the order of MeasuredColumns.
inline constexpr std::string_view kWidthSamples[] = {
    "\u201C", "\u2764\uFE0F", "\U0001F600", "\U0001F44D\U0001F3FD",
    "\U0001F468\u200D\U0001F469\u200D\U0001F467", "\U0001F1E8\U0001F1F3",
};

// The widths that explain what was measured; a class whose measure no known
// way of drawing explains keeps its default.
TerminalWidths WidthsFromMeasures(const MeasuredColumns& measured);

}  // namespace ccommit
