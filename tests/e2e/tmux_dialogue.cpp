/*
 * Predicts which rows a terminal of a given width shows for a text, and waits until the tmux
 * screen matches the prediction. LayOut places the text character by character, and Wrapped and
 * CursorBefore read rows and positions from the result. The fixture's waits cut the screen from
 * the last row that starts with the prompt and compare it with the rows expected at columns_. That
 * field therefore has to hold the terminal's real width, which StartTool and Resize see to. A test
 * that calls Start or Resize on terminal_ itself leaves columns_ unchanged.
 */
#include "e2e/tmux_dialogue.hpp"

#include <algorithm>
#include <cstdlib>

namespace ccommit::e2e {
namespace {

// The character at the start of `text`: its code point and its length in
// bytes. A byte that starts no valid sequence counts as one character.
std::pair<char32_t, std::size_t> FirstCharacter(std::string_view text) {
  // `text` must not be empty: its first byte is read without a check. For 界 (E7 95 8C) the lead
  // byte gives length 3 and the bits 7; the next two bytes make that 0x1D5, then 0x754C.
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(0);
  std::size_t length = lead < 0x80       ? 1
                       : lead >> 5 == 6  ? 2
                       : lead >> 4 == 14 ? 3
                       : lead >> 3 == 30 ? 4
                                         : 0;
  // A sequence cut off by the end of the text counts as one byte, so the length returned is at
  // least 1 and LayOut's loop moves on.
  if (length == 0 || length > text.size()) return {lead, 1};
  char32_t point = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if (byte(i) >> 6 != 2) return {lead, 1};
    point = point << 6 | (byte(i) & 0x3F);
  }
  return {point, length};
}

int ColumnsOf(char32_t c) {
  auto in = [c](char32_t first, char32_t last) { return c >= first && c <= last; };
  if (in(0x0300, 0x036F) || in(0x1AB0, 0x1AFF) || in(0x20D0, 0x20FF) || c == 0x200D ||
      in(0xFE00, 0xFE0F))
    return 0;
  if (in(0x1100, 0x115F) || in(0x2E80, 0x303E) || in(0x3041, 0x33FF) || in(0x3400, 0x4DBF) ||
      in(0x4E00, 0x9FFF) || in(0xAC00, 0xD7A3) || in(0xF900, 0xFAFF) || in(0xFE30, 0xFE4F) ||
      in(0xFF00, 0xFF60) || in(0xFFE0, 0xFFE6) || in(0x1F300, 0x1F64F) || in(0x1F900, 0x1F9FF))
    return 2;
  return 1;
}

void TrimRow(std::string& row) {
  while (!row.empty() && row.back() == ' ') row.pop_back();
}

// Lays `text` out from the start of a row; `column` and `row` end where the
// next character would go, before any wrap it needs.
struct Layout {
  TmuxTerminal::Rows rows{""};
  int column = 0;

  void Add(std::string_view character, int columns) {
    int width = ColumnsOf(FirstCharacter(character).first);
    // A character of no width stays on a full row with the one it belongs to. The wrap is made
    // only when the next character needs it: with 80 columns, a wide character at column 79 starts
    // a new row, while a narrow one fills the row and leaves `column` at 80.
    if (width > 0 && column + width > columns) {
      TrimRow(rows.back());
      rows.emplace_back();
      column = 0;
    }
    rows.back().append(character);
    column += width;
  }
};

// An empty text gives one empty row, not none.
Layout LayOut(std::string_view text, int columns) {
  Layout layout;
  while (!text.empty()) {
    std::size_t length = FirstCharacter(text).second;
    layout.Add(text.substr(0, length), columns);
    text.remove_prefix(length);
  }
  // Add trims only the rows it leaves, so the last one is trimmed here. `column` still counts the
  // blanks removed: "ab " ends as the row "ab" with column 3.
  TrimRow(layout.rows.back());
  return layout;
}

// The first eight characters of a prompt, which start its first row (16
// columns) and tell it from the others (the subject's and the body's share
// seven).
std::string_view PromptStart(std::string_view prompt) { return prompt.substr(0, 24); }

// `rows` as RowsFrom sees them: without the empty rows at the end (a space
// that wrapped alone onto a row leaves it empty).
TmuxTerminal::Rows WithoutEmptyEnd(TmuxTerminal::Rows rows) {
  while (rows.size() > 1 && rows.back().empty()) rows.pop_back();
  return rows;
}

}  // namespace

TmuxTerminal::Rows Wrapped(std::string_view text, int columns) {
  return LayOut(text, columns).rows;
}

std::pair<int, int> CursorBefore(std::string_view text, std::size_t offset, int columns) {
  Layout layout = LayOut(text.substr(0, offset), columns);
  int row = static_cast<int>(layout.rows.size()) - 1;
  // The character after the cursor decides the row, since it may wrap. With 10 columns and 9 used,
  // a narrow one keeps the cursor at (9, 0), but a wide one puts it at (0, 1). At the end of the
  // text, or before a character of no width, one column is assumed.
  int next = offset < text.size() ? ColumnsOf(FirstCharacter(text.substr(offset)).first) : 1;
  if (layout.column + std::max(next, 1) > columns) return {0, row + 1};
  return {layout.column, row};
}

std::string Difference(const TmuxTerminal::Rows& shown, const TmuxTerminal::Rows& expected) {
  std::size_t row = 0;
  while (row < shown.size() && row < expected.size() && shown[row] == expected[row]) ++row;
  auto around = [row](const TmuxTerminal::Rows& rows) {
    // Up to three rows on either side are shown: a difference at row 5 shows rows 2 to 8. The test
    // for `row < 3` keeps the unsigned subtraction from wrapping around.
    std::size_t from = row < 3 ? 0 : row - 3;
    std::size_t to = std::min(rows.size(), row + 4);
    return TmuxTerminal::Show(
        from < to ? TmuxTerminal::Rows(rows.begin() + static_cast<std::ptrdiff_t>(from),
                                       rows.begin() + static_cast<std::ptrdiff_t>(to))
                  : TmuxTerminal::Rows{});
  };
  return "shown: " + std::to_string(shown.size()) +
         " rows, expected: " + std::to_string(expected.size()) + "; first difference at row " +
         std::to_string(row) + ". Shown around it:\n" + around(shown) + "expected:\n" +
         around(expected);
}

void TmuxDialogueTest::SetUp() {
  if (TmuxTerminal::Program().empty()) GTEST_SKIP() << "tmux is not installed";
}

std::map<std::string, std::string> TmuxDialogueTest::Environment() const {
  std::map<std::string, std::string> environment = {
      {"HOME", terminal_.scratch().path()},
      {"PATH", path_},
      {"TMPDIR", tmp_.path()},
      {"TERM", "screen"},
      {"LANG", "C.UTF-8"},
      {"STAND_IN_GIT_LOG", log_.path()},
  };
  // Start runs the command under `env -i`, so a variable missing from this map does not reach the
  // tool.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "QEMU_LD_PREFIX"})
    if (const char* value = std::getenv(name)) environment[name] = value;
  return environment;
}

void TmuxDialogueTest::StartTool(const std::vector<std::string>& arguments,
                                 const std::map<std::string, std::optional<std::string>>& changes,
                                 int columns, int rows) {
  std::map<std::string, std::string> environment = Environment();
  // An empty string sets the variable to nothing, while nullopt removes it altogether; the tool
  // can tell the two apart.
  for (const auto& [name, value] : changes) {
    if (value) environment[name] = *value;
    else environment.erase(name);
  }
  std::vector<std::string> command = {BinaryPath()};
  command.insert(command.end(), arguments.begin(), arguments.end());
  columns_ = columns;
  terminal_.Start(command, environment, columns, rows);
}

void TmuxDialogueTest::Resize(int columns, int rows) {
  // Later waits wrap their expected rows at this width.
  columns_ = columns;
  terminal_.Resize(columns, rows);
}

void TmuxDialogueTest::Send(const std::vector<Keys>& keys) const {
  for (const Keys& key : keys) {
    switch (key.kind) {
      case Keys::kText:
        terminal_.Type(key.value);
        break;
      case Keys::kKey:
        terminal_.Press(key.value, key.times);
        break;
      case Keys::kPaste:
        terminal_.Paste(key.value);
        break;
    }
  }
}

int TmuxDialogueTest::PromptRow(const TmuxTerminal::Rows& screen, std::string_view prompt) {
  int row = -1;
  // The last match wins, because the same prompt may still stand higher up, for instance from
  // before a stop and fg.
  for (std::size_t i = 0; i < screen.size(); ++i)
    if (screen[i].rfind(PromptStart(prompt), 0) == 0) row = static_cast<int>(i);
  return row;
}

TmuxTerminal::Rows TmuxDialogueTest::RowsFrom(const TmuxTerminal::Rows& screen,
                                              std::string_view prompt) {
  int row = PromptRow(screen, prompt);
  if (row < 0) return {};
  // Empty rows between filled ones are kept; only those after the last filled row are dropped.
  std::size_t first = static_cast<std::size_t>(row), last = first;
  for (std::size_t i = first; i < screen.size(); ++i)
    if (!screen[i].empty()) last = i;
  return TmuxTerminal::Rows(screen.begin() + static_cast<std::ptrdiff_t>(first),
                            screen.begin() + static_cast<std::ptrdiff_t>(last) + 1);
}

bool TmuxDialogueTest::WaitForPrompt(std::string_view prompt, int seconds) const {
  TmuxTerminal::Rows expected = WithoutEmptyEnd(Wrapped(prompt, columns_));
  // The prompt can be on the screen before the editor has changed the terminal's modes, so both
  // are waited for, each with the full `seconds`. Since the rows must be equal, anything shown
  // after the prompt keeps the wait going.
  return terminal_.WaitFor(
             "the prompt \"" + std::string(prompt) + "\" at the end",
             [&](const TmuxTerminal::Rows& screen) { return RowsFrom(screen, prompt) == expected; },
             seconds) &&
         terminal_.WaitForCanonical(false, seconds);
}

bool TmuxDialogueTest::WaitForEditedLine(std::string_view prompt, std::string_view answer,
                                         int seconds) const {
  // Prompt and answer are laid out as one line, because the prompt's length decides where the
  // answer wraps. `answer` is the text as displayed, so a control character is given as "^O".
  // Blanks at the end of a row are trimmed and cannot be waited for.
  std::string line = std::string(prompt) + std::string(answer);
  TmuxTerminal::Rows expected = WithoutEmptyEnd(Wrapped(line, columns_));
  return terminal_.WaitFor(
      "the screen to end with the prompt and the answer:\n" + TmuxTerminal::Show(expected),
      [&](const TmuxTerminal::Rows& screen) { return RowsFrom(screen, prompt) == expected; },
      seconds);
}

// True means that the keys were sent, not that the tool has taken the answer; the wait for the
// next prompt shows that.
bool TmuxDialogueTest::Answer(std::string_view prompt, const std::string& answer) const {
  if (!WaitForPrompt(prompt)) return false;
  if (!answer.empty()) terminal_.Type(answer);
  terminal_.Press("Enter");
  return true;
}

}  // namespace ccommit::e2e
