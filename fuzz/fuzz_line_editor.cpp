// The line editor's pure parts on any key sequence, drawn on the test
// terminal: the first two bytes choose the terminal's width and height,
// the rest are keys, and Ctrl-] followed by two bytes resizes the terminal
// (narrower, wider, shorter or taller, as those bytes say). Checked after
// every key: the answer is the bytes inserted minus those erased (each edit
// changes exactly what its key names, at the cursor; an insertion is what
// typing its characters one by one gives, whatever its split between
// characters, and keeps each character typed whole); the cursor stays
// on a character boundary; no character is laid out past the right edge;
// what is written to the terminal is valid UTF-8 with no raw control other
// than ESC, CR and LF; the rows of the test terminal from the prompt's
// first one show the prompt and answer as the terminal shows them written
// out plainly (a window of them when they are taller than the screen), the
// terminal holds them as one line (each row wrapped onto from the one
// above, in a terminal that ends the line where a row is erased whole, as
// tmux does), its cursor is where the next key acts, and nothing of them
// has gone into the terminal's history. A resize wraps the terminal's
// lines anew, as tmux does. After Enter the history and the screen hold
// the prompt and the answer once, as echo leaves them.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.hpp"
#include "screen_checks.hpp"
#include "support/shown_text.hpp"
#include "support/virtual_terminal.hpp"
#include "editor/edit_buffer.hpp"
#include "editor/key_decoder.hpp"
#include "editor/line_layout.hpp"
#include "editor/screen_painter.hpp"
#include "editor/terminal_profiles.hpp"
#include "text/grapheme.hpp"
#include "text/utf8.hpp"

namespace {

using ccommit::EditBuffer;
using ccommit::KeyAction;
using fuzz::CheckFinished;
using fuzz::CheckOutput;
using fuzz::CheckScreen;
using fuzz::kEarlier;
using fuzz::kPrompt;
using ccommit::testing_support::VirtualTerminal;

// As tmux: erasing a row whole ends the line there, and a resize wraps
// every line anew.
const ccommit::TerminalBehaviour kQuirks = fuzz::TmuxKeepingNoClearedScreen();

constexpr char kResize = 0x1D;  // Ctrl-]

// `after` is `before` with the bytes [from, to) taken out.
bool IsErasure(const std::string& before, const std::string& after, std::size_t from, std::size_t to) {
  return from <= to && to <= before.size() && after.size() == before.size() - (to - from) &&
         after.compare(0, from, before, 0, from) == 0 &&
         after.compare(from, std::string::npos, before, to, std::string::npos) == 0;
}

void CheckEdit(KeyAction action, std::string_view bytes, const std::string& before,
               std::size_t cursor, const EditBuffer& buffer) {
  const std::string& after = buffer.text();
  const std::size_t removed = before.size() - std::min(before.size(), after.size());
  switch (action) {
    case KeyAction::kInsert: {
      // What typing the characters one by one gives (each whole UTF-8
      // character, and each byte that is not part of one), and the same
      // split in two between characters. Every character typed is in the
      // answer as it was typed.
      FUZZ_CHECK(after.size() == before.size() + bytes.size() &&
                 after.compare(0, cursor, before, 0, cursor) == 0);
      EditBuffer by_characters(before, cursor);
      std::size_t half = 0;
      for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = std::max<std::size_t>(ccommit::DecodeUtf8(bytes.substr(i)).length, 1);
        const std::size_t at = by_characters.cursor();
        by_characters.Insert(bytes.substr(i, length));
        // Found whole where the cursor was.
        FUZZ_CHECK(by_characters.text().compare(at, length, bytes, i, length) == 0);
        i += length;
        if (i <= bytes.size() / 2) half = i;
      }
      FUZZ_CHECK(by_characters.text() == after && by_characters.cursor() == buffer.cursor());
      EditBuffer halves(before, cursor);
      halves.Insert(bytes.substr(0, half));
      halves.Insert(bytes.substr(half));
      FUZZ_CHECK(halves.text() == after && halves.cursor() == buffer.cursor());
      break;
    }
    case KeyAction::kEraseBefore:
    case KeyAction::kEraseWordBefore:
      FUZZ_CHECK(IsErasure(before, after, cursor - removed, cursor));
      break;
    case KeyAction::kEraseAt:
    case KeyAction::kEndOrEraseAt:
      FUZZ_CHECK(IsErasure(before, after, cursor, cursor + removed));
      FUZZ_CHECK(removed > 0 || cursor == before.size());
      break;
    case KeyAction::kEraseToStart:
      FUZZ_CHECK(IsErasure(before, after, 0, cursor));
      break;
    case KeyAction::kEraseToEnd:
      FUZZ_CHECK(IsErasure(before, after, cursor, before.size()));
      break;
    default:
      FUZZ_CHECK(after == before);
      break;
  }
  FUZZ_CHECK(buffer.cursor() <= after.size());
  FUZZ_CHECK(ccommit::GraphemeStartAtOrBefore(after, buffer.cursor()) == buffer.cursor());
}

void CheckLayout(std::string_view answer, std::size_t width) {
  ccommit::LineLayout layout(kPrompt, width);
  ccommit::ScreenPoint at = layout.prompt_end();
  for (std::size_t i = 0; i < answer.size();) {
    const ccommit::Grapheme g = ccommit::NextGrapheme(answer, i);
    const ccommit::Placement placed =
        ccommit::PlaceGrapheme(at, answer.substr(i, g.length), g, ccommit::TerminalWidths{}, width);
    FUZZ_CHECK(placed.start.column < width && placed.end.column < width);
    FUZZ_CHECK(placed.start >= at && placed.end >= placed.start);
    if (g.kind == ccommit::Grapheme::Kind::kText && g.runs <= 1 && g.width <= width)
      FUZZ_CHECK(placed.start.column + g.width <= width);
    at = placed.end;
    i += g.length;
  }
  FUZZ_CHECK(layout.PointAt(answer, answer.size()) == at);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  std::size_t width = 2 + data[0] % 80;
  std::size_t height = 1 + data[1] % 30;
  std::string_view keys(reinterpret_cast<const char*>(data + 2), size - 2);

  EditBuffer buffer;
  VirtualTerminal terminal(width, height, {}, kQuirks);
  for (const std::string& line : kEarlier) terminal.Feed(line + "\r\n");
  terminal.Feed(kPrompt);
  std::vector<std::string> above = terminal.History();  // what the history may hold
  if (above.size() < kEarlier.size()) above = kEarlier;
  ccommit::ScreenPainter painter(kPrompt, width, height);
  const auto draw = [&](std::string_view out) {
    CheckOutput(out);
    terminal.Feed(out);
  };
  bool redrawn = false;  // by Ctrl-L or a resize
  while (!keys.empty()) {
    if (keys[0] == kResize) {
      if (keys.size() < 3) break;
      const std::size_t new_width = 2 + static_cast<unsigned char>(keys[1]) % 80;
      const std::size_t new_height = 1 + static_cast<unsigned char>(keys[2]) % 30;
      keys.remove_prefix(3);
      terminal.Resize(new_width, new_height);
      width = new_width;
      height = new_height;
      above = fuzz::AboveAfterResize(terminal);
      redrawn = true;
      const ccommit::ScreenPoint reported{terminal.cursor_row(), terminal.cursor_column()};
      draw(painter.Resize(buffer, width, height, reported));
      CheckScreen(terminal, buffer, width, above);
      continue;
    }
    const ccommit::DecodedKey key = ccommit::DecodeKey(keys, ccommit::TerminalKeys{}, false);
    FUZZ_CHECK(key.length > 0 && key.length <= keys.size());
    const std::string_view bytes = keys.substr(0, key.length);
    const std::string before = buffer.text();
    const std::size_t cursor = buffer.cursor();
    const EditBuffer::Applied applied = buffer.Apply(key.action, bytes);
    CheckEdit(key.action, bytes, before, cursor, buffer);
    keys.remove_prefix(key.length);
    if (applied.outcome == EditBuffer::Outcome::kRedraw) {
      draw(painter.ClearAndRedraw(buffer));
      redrawn = true;
    } else {
      painter.Note(applied.change);
      draw(painter.Paint(buffer));
    }
    CheckScreen(terminal, buffer, width, above);
  }
  CheckLayout(buffer.text(), width);
  draw(painter.Finish(buffer, true));
  CheckFinished(terminal, buffer, width, redrawn ? above : kEarlier);
  return 0;
}
