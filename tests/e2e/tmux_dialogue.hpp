#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/stand_in_git.hpp"
#include "e2e/tmux_terminal.hpp"

namespace ccommit::e2e {

// The rows that a terminal of `columns` shows for `text` written from the
// start of a row, each without its trailing blanks: a row full, the next
// character goes to the next row; a wide character that does not fit goes
// to the next row whole, leaving the row's last column blank. Widths are
// those of the texts the tests use: 2 for CJK ideographs, CJK punctuation
// and fullwidth forms, 0 for combining marks and joiners, 1 otherwise.
TmuxTerminal::Rows Wrapped(std::string_view text, int columns);

// Where the cursor stands, as (column, row from the text's first row), when
// it is before the character that starts at byte `offset` of `text`.
std::pair<int, int> CursorBefore(std::string_view text, std::size_t offset, int columns);

// Where `shown` first differs from `expected`, with the rows around, for a
// failure message.
std::string Difference(const TmuxTerminal::Rows& shown, const TmuxTerminal::Rows& expected);

// A key or a text typed at the terminal.
struct Keys {
  enum Kind { kText, kKey, kPaste };
  Kind kind;
  std::string value;
  int times = 1;
};
inline Keys Text(std::string text) { return {Keys::kText, std::move(text)}; }
inline Keys Key(std::string name, int times = 1) { return {Keys::kKey, std::move(name), times}; }
inline Keys Paste(std::string text) { return {Keys::kPaste, std::move(text)}; }

// ccommit in a tmux terminal, with the stand-in git first on PATH. Skipped
// where tmux is not installed.
class TmuxDialogueTest : public StandInGitTest {
 protected:
  void SetUp() override;

  // What a person's session holds: PATH with the stand-in git first, HOME,
  // TMPDIR, TERM, a UTF-8 locale; a sanitizer's settings pass through.
  std::map<std::string, std::string> Environment() const;
  // Starts ccommit (with `arguments`) as the terminal's program.
  // `changes` set variables of Environment, or unset them (nullopt).
  void StartTool(const std::vector<std::string>& arguments = {},
                 const std::map<std::string, std::optional<std::string>>& changes = {},
                 int columns = 80, int rows = 24);

  void Send(const std::vector<Keys>& keys) const;
  // Waits until `prompt` is the last thing on the screen and the terminal
  // reads key by key (the editor is at it).
  bool WaitForPrompt(std::string_view prompt, int seconds = 30) const;
  // Waits until the screen ends with `prompt` followed by `answer`, wrapped
  // at the terminal's width, and nothing after them.
  bool WaitForEditedLine(std::string_view prompt, std::string_view answer, int seconds = 30) const;
  // Answers the question of `prompt` by typing `answer` and Enter; false
  // when the prompt did not come.
  bool Answer(std::string_view prompt, const std::string& answer) const;
  // Gives the terminal a new size.
  void Resize(int columns, int rows);

  // The rows of `screen` from the last one that starts with `prompt` to the
  // last row that is not empty.
  static TmuxTerminal::Rows RowsFrom(const TmuxTerminal::Rows& screen, std::string_view prompt);
  // The index of that first row; -1 when no row starts with `prompt`.
  static int PromptRow(const TmuxTerminal::Rows& screen, std::string_view prompt);

  TmuxTerminal terminal_;
  int columns_ = 80;
};

}  // namespace ccommit::e2e
