// The line editor's pure parts on any key sequence: the first two bytes
// choose the terminal's width and height, the rest are keys. Checked after
// every key: the answer is the bytes inserted minus those erased (each edit
// changes exactly what its key names, at the cursor; an insertion is what
// typing its bytes one by one gives, whatever its split); the cursor stays on a
// character boundary; no character is laid out past the right edge; what is
// written to the terminal is valid UTF-8 with no raw control other than
// ESC, CR and LF.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.hpp"
#include "editor/edit_buffer.hpp"
#include "editor/key_decoder.hpp"
#include "editor/line_layout.hpp"
#include "editor/screen_painter.hpp"
#include "text/grapheme.hpp"

namespace {

using ccommit::EditBuffer;
using ccommit::KeyAction;

constexpr std::string_view kPrompt = "说明本次提交的影响范围(必填): ";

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
      // What typing the bytes one by one gives, and the same split in two.
      FUZZ_CHECK(after.size() == before.size() + bytes.size() &&
                 after.compare(0, cursor, before, 0, cursor) == 0);
      EditBuffer by_bytes(before, cursor);
      for (char byte : bytes) by_bytes.Insert(std::string_view(&byte, 1));
      FUZZ_CHECK(by_bytes.text() == after && by_bytes.cursor() == buffer.cursor());
      EditBuffer halves(before, cursor);
      halves.Insert(bytes.substr(0, bytes.size() / 2));
      halves.Insert(bytes.substr(bytes.size() / 2));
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

void CheckOutput(std::string_view out) {
  for (std::string_view rest = out; !rest.empty();) {
    const fuzz::Character c = fuzz::DecodeFront(rest);
    FUZZ_CHECK(c.length != 0);
    FUZZ_CHECK(c.code_point >= 0x20 || c.code_point == 0x1B || c.code_point == '\r' ||
               c.code_point == '\n');
    FUZZ_CHECK(c.code_point != 0x7F && !(c.code_point >= 0x80 && c.code_point <= 0x9F));
    rest.remove_prefix(c.length);
  }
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
  const std::size_t width = 2 + data[0] % 80;
  const std::size_t height = 1 + data[1] % 30;
  std::string_view keys(reinterpret_cast<const char*>(data + 2), size - 2);

  EditBuffer buffer;
  ccommit::ScreenPainter painter(kPrompt, width, height);
  while (!keys.empty()) {
    const ccommit::DecodedKey key = ccommit::DecodeKey(keys, ccommit::TerminalKeys{}, false);
    FUZZ_CHECK(key.length > 0 && key.length <= keys.size());
    const std::string_view bytes = keys.substr(0, key.length);
    const std::string before = buffer.text();
    const std::size_t cursor = buffer.cursor();
    const EditBuffer::Applied applied = buffer.Apply(key.action, bytes);
    CheckEdit(key.action, bytes, before, cursor, buffer);
    keys.remove_prefix(key.length);
    if (applied.outcome == EditBuffer::Outcome::kRedraw) {
      CheckOutput(painter.ClearAndRedraw(buffer));
    } else {
      painter.Note(applied.change);
      CheckOutput(painter.Paint(buffer));
    }
  }
  CheckLayout(buffer.text(), width);
  CheckOutput(painter.Finish(buffer, true));
  return 0;
}
