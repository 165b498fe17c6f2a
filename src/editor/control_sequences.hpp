#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ccommit {

// The control sequences that the line editor writes to the terminal.
inline constexpr std::string_view kClearToEndOfLine = "\x1b[K";
// Erases the cell under the cursor and nothing else: unlike erasing the
// line, it never ends the wrap between the row and the one above.
// Workaround(erase-ends-wrapped-line), see TerminalCursor::WrapOnto.
inline constexpr std::string_view kEraseCharacter = "\x1b[X";
inline constexpr std::string_view kClearToEndOfScreen = "\x1b[J";
inline constexpr std::string_view kClearLine = "\x1b[2K";
inline constexpr std::string_view kClearScreen = "\x1b[H\x1b[2J";
inline constexpr std::string_view kReverseVideo = "\x1b[7m";
inline constexpr std::string_view kNormalVideo = "\x1b[27m";

// A control sequence with a count: ESC [ n x, the count left out when 1.
inline void AppendSequence(std::string& out, std::size_t n, char final_byte) {
  out += "\x1b[";
  if (n != 1) out += std::to_string(n);
  out += final_byte;
}

// A cursor move by `n` (none when 0) in `direction` (A, B, C or D).
inline void AppendMove(std::string& out, std::size_t n, char direction) {
  if (n > 0) AppendSequence(out, n, direction);
}

// Blanks the `rows` rows of the screen one by one and leaves the cursor at
// its top left: erasing the whole screen at once makes some terminals
// (tmux) keep a copy of it in their history.
// Workaround(erased-screen-kept): fails without it: PainterTest.
// WidthsLearnedLateDrawTheAnswerAgain (as tmux, 3 rows).
inline void AppendBlankScreen(std::string& out, std::size_t rows) {
  out += "\x1b[H";
  for (std::size_t row = 0; row < rows; ++row) {
    if (row > 0) out += "\x1b[B";
    out += kClearLine;
  }
  out += "\x1b[H";
}

}  // namespace ccommit
