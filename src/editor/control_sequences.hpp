#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ccommit {

// Every control sequence that the line editor writes to the terminal, each
// named once: by what it does, and by its standard abbreviation (ECMA-48,
// and the DEC private ones as xterm's "ctlseqs" describes them), so that a
// terminal's manual can be read beside the code. Apart from these the
// editor writes only text, CR (to the row's first column) and LF (down a
// row, scrolling at the screen's bottom). docs/terminal.md tells what each
// is used for and where terminals differ on them.

// CSI, the control sequence introducer: ESC [. Every sequence here, and
// every reply that the editor reads back, begins with it.
inline constexpr std::string_view kControlSequenceIntroducer = "\x1b[";

// Requests. The terminal answers them in among the keys (terminal_reply.hpp
// reads the answers).

// DSR 6 (device status report: cursor position), answered by CPR (cursor
// position report): ESC [ row ; column R, both counted from 1.
inline constexpr std::string_view kCursorPositionRequest = "\x1b[6n";
// DEC private mode 2027, grapheme cluster mode: whether the terminal keeps
// a grapheme cluster (a flag, an emoji sequence) in one cell run.
inline constexpr std::size_t kGraphemeClusterMode = 2027;
// DECRQM (request mode) for mode 2027, answered by DECRPM: ESC [ ? 2027 ;
// value $ y (0 unknown, 1 set, 2 reset, 3 always set, 4 always reset).
inline constexpr std::string_view kGraphemeClusterModeRequest = "\x1b[?2027$p";
// DA1 (primary device attributes), answered by ESC [ ? ... c. Every
// terminal answers it, and in order: its answer fences the requests
// written before it.
inline constexpr std::string_view kDeviceAttributesRequest = "\x1b[c";
// XTVERSION (the terminal's name and version), answered by DCS > | text ST:
// "tmux 3.3a", "XTerm(379)", "kitty(0.26.5)", "libvterm(0.3)". A terminal
// that does not know it ignores it, as it does any CSI it does not know.
inline constexpr std::string_view kTerminalVersionRequest = "\x1b[>0q";
// DA2 (secondary device attributes), answered by ESC [ > kind ; version ;
// ... c: the kind tells some terminals (tmux 84, GNU screen 83,
// rxvt-unicode 85, VTE 61), many others share 0 or 1.
inline constexpr std::string_view kSecondaryAttributesRequest = "\x1b[>c";

// Erasing. None of these moves the cursor.

// EL 0 (erase in line): from the cursor to the row's end.
inline constexpr std::string_view kEraseToEndOfLine = "\x1b[K";
// EL 2: the whole row.
inline constexpr std::string_view kEraseLine = "\x1b[2K";
// ED 0 (erase in display): from the cursor to the screen's end.
inline constexpr std::string_view kEraseToEndOfScreen = "\x1b[J";
// ED 2: the whole screen.
inline constexpr std::string_view kEraseScreen = "\x1b[2J";
// ECH 1 (erase character): the cell under the cursor and nothing else:
// unlike EL, it never ends the wrap between the row and the one above.
// Workaround(erase-ends-wrapped-line), see TerminalCursor::WrapOnto.
inline constexpr std::string_view kEraseCharacter = "\x1b[X";

// CUP (cursor position) with no parameters: the screen's top left.
inline constexpr std::string_view kCursorHome = "\x1b[H";

// SGR 7 (select graphic rendition: reverse video) and SGR 27 (reverse
// video off), around what is shown escaped.
inline constexpr std::string_view kReverseVideo = "\x1b[7m";
inline constexpr std::string_view kNormalVideo = "\x1b[27m";

// A sequence with a count: CSI n `final_byte`, the count left out when it
// is 1, the default.
inline void AppendSequence(std::string& out, std::size_t n, char final_byte) {
  out += kControlSequenceIntroducer;
  if (n != 1) out += std::to_string(n);
  out += final_byte;
}

// Cursor moves by `n` cells, none (and nothing written) when `n` is 0. They
// stop at the screen's edges: they never wrap or scroll.
inline void AppendCursorUp(std::string& out, std::size_t n) {  // CUU
  if (n > 0) AppendSequence(out, n, 'A');
}
inline void AppendCursorDown(std::string& out, std::size_t n) {  // CUD
  if (n > 0) AppendSequence(out, n, 'B');
}
inline void AppendCursorForward(std::string& out, std::size_t n) {  // CUF
  if (n > 0) AppendSequence(out, n, 'C');
}
inline void AppendCursorBack(std::string& out, std::size_t n) {  // CUB
  if (n > 0) AppendSequence(out, n, 'D');
}

// ICH (insert character): `n` blank cells at the cursor, what follows on
// the row moved right and what passes the row's end lost.
inline void AppendInsertCharacters(std::string& out, std::size_t n) {
  AppendSequence(out, n, '@');
}
// DCH (delete character): `n` cells at the cursor, what follows on the row
// moved left and blanks coming in at its end.
inline void AppendDeleteCharacters(std::string& out, std::size_t n) {
  AppendSequence(out, n, 'P');
}
// IL (insert line): `n` blank rows at the cursor's row, the rows below
// moved down and those that pass the screen's bottom lost.
inline void AppendInsertLines(std::string& out, std::size_t n) { AppendSequence(out, n, 'L'); }
// DL (delete line): `n` rows from the cursor's row, the rows below moved up
// and blank rows coming in at the bottom. Some terminals put rows deleted
// at the screen's top into their history (terminal_traits.hpp).
inline void AppendDeleteLines(std::string& out, std::size_t n) { AppendSequence(out, n, 'M'); }

// The cursor to the screen's top left (CUP) and the whole screen erased
// (ED 2).
inline void AppendClearScreen(std::string& out) {
  out += kCursorHome;
  out += kEraseScreen;
}

// Blanks the `rows` rows of the screen one by one (EL 2 on each, CUD
// between them) and leaves the cursor at its top left: erasing the whole
// screen at once (ED 2) makes some terminals (tmux) keep a copy of it in
// their history.
// Workaround(erased-screen-kept): fails without it: PainterTest.
// WidthsLearnedLateDrawTheAnswerAgain (as tmux, 3 rows).
inline void AppendBlankScreen(std::string& out, std::size_t rows) {
  out += kCursorHome;
  for (std::size_t row = 0; row < rows; ++row) {
    if (row > 0) AppendCursorDown(out, 1);
    out += kEraseLine;
  }
  out += kCursorHome;
}

}  // namespace ccommit
