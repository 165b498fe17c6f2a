#include "editor/row_update.hpp"

#include <algorithm>
#include <string_view>

namespace ccommit {
namespace {

// Rows that moved sideways by up to this many cells are moved by the
// terminal rather than written again.
constexpr std::size_t kLargestShift = 16;

// About what a control sequence and a cursor move cost.
constexpr std::size_t kSequence = 6;

std::size_t CodePointCount(std::string_view text) {
  // Every byte but a UTF-8 continuation byte starts a code point.
  return static_cast<std::size_t>(std::count_if(
      text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xc0) != 0x80; }));
}

// Bytes to write cells [from, to) of `row`.
std::size_t BytesOf(const FrameRow& row, std::size_t from, std::size_t to) {
  std::size_t total = 0;
  for (std::size_t c = from; c < to; ++c)
    total += row[c].continuation ? 0 : std::max<std::size_t>(row[c].text.size(), 1);
  return total;
}

// Where to start writing a row whose first change is at `first`, at a
// terminal that places its cursor, moved to the column after a character,
// before that character's zero-width parts (combining marks, selectors,
// joiners), so that what it writes or erases there takes them away: the
// character before is written again with them. A cell's text of more than
// one code point holds such parts.
// Workaround(marks-before-change): Emacs term; emulator: the case
// marks_before_an_erase in emacs-term:default.
std::size_t StartBeforeZeroWidthParts(const FrameRow& row, std::size_t first) {
  std::size_t before = first;
  while (before > 0) {
    --before;
    if (!row[before].continuation) break;
  }
  if (before == first) return first;
  return CodePointCount(row[before].text) > 1 ? before : first;
}

}  // namespace

RowUpdate PlanRowUpdate(const FrameRow& old, const FrameRow& next, Shifting shifting) {
  RowUpdate update;
  if (old == next) return update;
  const std::size_t width = next.size();
  const std::size_t next_length = UsedLength(next);
  const std::size_t old_length = UsedLength(old);

  std::size_t first = 0;  // the first cell that differs, at a character's start
  while (first < width && old[first] == next[first]) ++first;
  while (first > 0 && (next[first].continuation || old[first].continuation)) --first;
  if (shifting == Shifting::kNone) first = StartBeforeZeroWidthParts(next, first);

  // Written from the first difference on.
  update.kind = RowUpdate::Kind::kWrite;
  update.at = first;
  update.writes[0] = {first, next_length};
  if (old_length > std::max(first, next_length)) update.erase_from = std::max(first, next_length);
  std::size_t best_cost = BytesOf(next, first, next_length) + (update.erase_from ? kSequence : 0);

  // Content that moved sideways by a few cells from the first change on (an
  // insertion or a deletion there or on a row before): the terminal moves
  // it, and only what came in is written. `match` counts the cells that
  // then stand right already.
  const std::size_t at = first;
  if (old_length <= at || next_length <= at || shifting == Shifting::kNone) return update;
  // Workaround(wide-shift-damage): kitty and Vim's terminal. Fails without
  // it: PainterTest.WideCharactersAreNotShiftedAlongARow, RowUpdateTest.
  // MovesNoWideCharacterWhereTheTerminalDamagesThem; emulator: vim:default.
  if (shifting == Shifting::kNarrowOnly) {
    for (std::size_t c = at; c < old_length; ++c)
      if (old[c].width > 1 || old[c].continuation) return update;
  }
  const auto erase_after = [&](std::size_t shifted_length) -> std::optional<std::size_t> {
    if (next_length < width && shifted_length > next_length) return next_length;
    return std::nullopt;
  };
  for (std::size_t k = 1; k <= kLargestShift && at + k < width; ++k) {
    if (!next[at + k].continuation) {
      std::size_t match = 0;
      while (at + k + match < next_length && next[at + k + match] == old[at + match]) ++match;
      while (match > 0 && at + k + match < width && next[at + k + match].continuation) --match;
      const std::optional<std::size_t> erase = erase_after(old_length + k);
      const std::size_t cost = kSequence + BytesOf(next, at, at + k) +
                               BytesOf(next, at + k + match, next_length) + (erase ? kSequence : 0);
      if (cost < best_cost) {
        best_cost = cost;
        update = {RowUpdate::Kind::kInsert, at, k,
                  {RowUpdate::Span{at, at + k}, RowUpdate::Span{at + k + match, next_length}},
                  erase};
      }
    }
    if (!old[at + k].continuation) {
      std::size_t match = 0;
      while (at + match < next_length && at + k + match < width &&
             next[at + match] == old[at + k + match])
        ++match;
      while (match > 0 && at + match < width && next[at + match].continuation) --match;
      const std::optional<std::size_t> erase =
          old_length > k + next_length ? erase_after(old_length - k) : std::nullopt;
      const std::size_t cost =
          kSequence + BytesOf(next, at + match, next_length) + (erase ? kSequence : 0);
      if (cost < best_cost) {
        best_cost = cost;
        update = {RowUpdate::Kind::kDelete, at, k,
                  {RowUpdate::Span{at + match, next_length}, RowUpdate::Span{}}, erase};
      }
    }
  }
  return update;
}

}  // namespace ccommit
