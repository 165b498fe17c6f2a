// The line editor at a real terminal (tmux): what the screen shows while an
// answer is typed and edited is what git receives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "e2e/tmux_dialogue.hpp"
#include "support/expected_texts.hpp"

namespace ccommit::e2e {
namespace {

using namespace testing_support;  // the expected texts

std::string TrimSpaces(std::string text) {
  text.erase(0, text.find_first_not_of(' '));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The rows of a finished answer and what follows it: the prompt and the
// answer as typed, the empty line, the next prompt.
TmuxTerminal::Rows Transcript(std::string_view prompt, std::string_view answer,
                              std::string_view next_prompt, int columns = 80) {
  TmuxTerminal::Rows rows = Wrapped(std::string(prompt) + std::string(answer), columns);
  rows.emplace_back();
  TmuxTerminal::Rows next = Wrapped(next_prompt, columns);
  rows.insert(rows.end(), next.begin(), next.end());
  return rows;
}

class LineEditorTest : public TmuxDialogueTest {
 protected:
  // Starts the tool and answers the type question with docs.
  bool StartAtScope(int columns = 80, int rows = 24) {
    StartTool({}, {}, columns, rows);
    return Answer(kTypePrompt, "3") && WaitForPrompt(kScopePrompt);
  }
  // Answers the subject with "s" and leaves the optional parts out.
  bool FinishFromSubject() {
    return Answer(kSubjectPrompt, "s") && Answer(kBodyPrompt, "") &&
           Answer(kBreakingPrompt, "") && Answer(kClosesPrompt, "");
  }
  // True when the screen shows the finished answer of `prompt` and the next
  // prompt after it.
  bool WaitForTranscript(std::string_view prompt, std::string_view answer,
                         std::string_view next_prompt) {
    TmuxTerminal::Rows expected = Transcript(prompt, answer, next_prompt, columns_);
    return terminal_.WaitFor(
        "the finished answer:\n" + TmuxTerminal::Show(expected),
        [&](const TmuxTerminal::Rows& screen) { return RowsFrom(screen, prompt) == expected; });
  }
};

// --- Keys and characters ---------------------------------------------------------

std::string Repeated(const std::string& text, int times) {
  std::string repeated;
  for (int i = 0; i < times; ++i) repeated += text;
  return repeated;
}

struct EditCase {
  const char* name;
  std::vector<Keys> keys;  // typed at the scope question
  std::string answer;      // what the screen shows after the prompt
};

void PrintTo(const EditCase& c, std::ostream* out) { *out << c.name; }

class EditingKeysTest : public LineEditorTest, public testing::WithParamInterface<EditCase> {};

TEST_P(EditingKeysTest, ScreenShowsWhatIsCommitted) {
  const EditCase& c = GetParam();
  ASSERT_TRUE(StartAtScope());
  Send(c.keys);
  EXPECT_TRUE(WaitForEditedLine(kScopePrompt, c.answer));
  terminal_.Press("Enter");
  EXPECT_TRUE(WaitForTranscript(kScopePrompt, c.answer, kSubjectPrompt));
  ASSERT_TRUE(FinishFromSubject());
  EXPECT_EQ(terminal_.WaitForEnd(), 0);
  EXPECT_EQ(Message(), "docs(" + TrimSpaces(c.answer) + "): s\n\n");
}

// 界面 is two wide characters; 👩‍👩‍👧 is one user-perceived character of three
// emoji joined by U+200D; e + U+0301 is é with a combining accent.
const EditCase kEditCases[] = {
    {"WideBackspaceThenText", {Text("界面"), Key("BSpace"), Text("X")}, "界X"},
    {"BackspacesPastWideCharacters",
     {Text("界面"), Key("BSpace"), Text("X"), Key("BSpace", 3), Text("ab")},
     "ab"},
    {"LeftIntoWideText",
     {Text("界面"), Key("Left", 2), Text("新"), Key("End"), Text("了")},
     "新界面了"},
    {"BackspaceInTheMiddle", {Text("中文字"), Key("Left"), Key("BSpace")}, "中字"},
    {"ControlMovesAndDelete",
     {Text("ab界"), Key("C-a"), Text("X"), Key("C-e"), Text("Y"), Key("C-b", 2), Key("DC")},
     "XabY"},
    {"HomeAndRight", {Text("界面"), Key("Home"), Key("Right"), Text("x")}, "界x面"},
    {"ControlFForward", {Text("ab"), Key("C-a"), Key("C-f"), Text("-")}, "a-b"},
    {"ControlDUnderTheCursor", {Text("界面"), Key("Left"), Key("C-d")}, "界"},
    {"ControlUToTheStart", {Text("abc界"), Key("Left"), Key("C-u")}, "界"},
    {"ControlKToTheEnd", {Text("a界bc"), Key("Home"), Key("Right"), Key("C-k")}, "a"},
    {"ControlWTheWordBefore", {Text("fix the 界面"), Key("C-w")}, "fix the "},
    {"ControlLRedraws", {Text("界"), Key("C-l"), Text("面")}, "界面"},
    // The scope prompt takes 30 columns: 25 wide characters fill the row.
    {"AnswerEndsAtTheRowEnd", {Text(Repeated("界", 25))}, Repeated("界", 25)},
    {"WideCharacterPastTheRowEnd", {Text(Repeated("界", 24) + "a面")}, Repeated("界", 24) + "a面"},
    {"BackspaceAtTheRowStart",
     {Text(Repeated("界", 26)), Key("BSpace"), Text("ab"), Key("Left", 2), Key("BSpace")},
     Repeated("界", 24) + "ab"},
    {"UnknownKeysAreNotInserted",
     {Text("a"), Key("F5"), Key("PPage"), Key("F12"), Key("IC"), Text("b")},
     "ab"},
    // Pasted, so that they arrive whole: a bracketed-paste pair, an SGR
    // mouse report, F1 in SS3 form, a title in an OSC string.
    {"UnknownSequencesAreConsumedWhole",
     {Paste("a\x1b[200~b\x1b[201~c\x1b[<0;10;5Md\x1bOPe\x1b]0;title\af")},
     "abcdef"},
    {"InvalidByteIsErasedAsOne", {Paste("x\xffy"), Key("Left"), Key("BSpace")}, "xy"},
    {"CombiningMarkGoesWithItsBase", {Text("cafe\u0301"), Key("BSpace")}, "caf"},
    {"MovesStepOverCombiningMarks", {Text("ae\u0301b"), Key("Left", 2), Key("BSpace")}, "e\u0301b"},
    {"InsertBeforeCombinedCharacter", {Text("e\u0301"), Key("Left"), Text("x")}, "xe\u0301"},
    {"ZwjEmojiIsOneCharacter",
     {Text("a\U0001F469\u200D\U0001F469\u200D\U0001F467"), Key("BSpace"), Text("b")},
     "ab"},
    {"FlagIsOneCharacter", {Text("x\U0001F1E8\U0001F1F3"), Key("BSpace")}, "x"},
    {"EmojiWithVariationSelector", {Text("\u2764\uFE0F"), Key("BSpace"), Text("ok")}, "ok"},
};

INSTANTIATE_TEST_SUITE_P(Keys, EditingKeysTest, testing::ValuesIn(kEditCases),
                         [](const testing::TestParamInfo<EditCase>& info) {
                           return std::string(info.param.name);
                         });

// Escape sequences that terminals send and the editor does not act on are
// consumed whole, never inserted: an X10 mouse report (ESC [ M and three
// bytes), function keys with modifiers in SS3 form (ESC O 2 P); and a
// modified arrow in SS3 form (ESC O 5 D) moves as the arrow does.
TEST_F(LineEditorTest, EscapeFormsAreKeysNotText) {
  ASSERT_TRUE(StartAtScope());
  terminal_.Paste("a\x1b[M !!b\x1bO2Pc\x1bO5DX");
  EXPECT_TRUE(WaitForEditedLine(kScopePrompt, "abXc"));
  terminal_.Press("Enter");
  ASSERT_TRUE(FinishFromSubject());
  EXPECT_EQ(terminal_.WaitForEnd(), 0);
  EXPECT_EQ(Message(), "docs(abXc): s\n\n");
}

// An answer that ends exactly at the right margin: the cursor stands at the
// start of the next row, where the next character goes, and one Left puts
// it on the last character.
TEST_F(LineEditorTest, CursorAfterAFullRowIsAtTheNextRowsStart) {
  ASSERT_TRUE(StartAtScope());
  const std::string answer = Repeated("界", 25);  // after the 30-column prompt: 80 columns
  terminal_.Type(answer);
  ASSERT_TRUE(WaitForEditedLine(kScopePrompt, answer));
  int row = PromptRow(terminal_.Screen(), kScopePrompt);
  ASSERT_GE(row, 0);
  EXPECT_TRUE(terminal_.WaitFor("the cursor at the next row's start", [&](const TmuxTerminal::Rows&) {
    return terminal_.Cursor() == std::make_pair(0, row + 1);
  }));
  terminal_.Press("Left");
  EXPECT_TRUE(terminal_.WaitFor("the cursor on the last character", [&](const TmuxTerminal::Rows&) {
    return terminal_.Cursor() == std::make_pair(78, row);
  }));
  terminal_.Press("End");
  terminal_.Type("x");
  ASSERT_TRUE(WaitForEditedLine(kScopePrompt, answer + "x"));
  terminal_.Press("Enter");
  EXPECT_TRUE(WaitForTranscript(kScopePrompt, answer + "x", kSubjectPrompt));
  ASSERT_TRUE(FinishFromSubject());
  EXPECT_EQ(terminal_.WaitForEnd(), 0);
  EXPECT_EQ(Message(), "docs(" + answer + "x): s\n\n");
}

// The terminal's own erase, kill and werase characters, set with stty, do
// what Backspace, Ctrl-U and Ctrl-W do.
TEST_F(LineEditorTest, TerminalsOwnEditingCharacters) {
  terminal_.Start({"/bin/sh", "-c", "stty erase ^G kill ^X werase ^T && exec \"$0\"", BinaryPath()},
                  Environment());
  ASSERT_TRUE(Answer(kTypePrompt, "3"));
  ASSERT_TRUE(WaitForPrompt(kScopePrompt));
  terminal_.Type("ab cd界面");
  terminal_.Press("C-g");
  ASSERT_TRUE(WaitForEditedLine(kScopePrompt, "ab cd界"));
  terminal_.Press("C-t");
  ASSERT_TRUE(WaitForEditedLine(kScopePrompt, "ab "));
  terminal_.Type("ef");
  terminal_.Press("Left");
  terminal_.Press("C-x");
  ASSERT_TRUE(WaitForEditedLine(kScopePrompt, "f"));
  terminal_.Press("Enter");
  ASSERT_TRUE(FinishFromSubject());
  EXPECT_EQ(terminal_.WaitForEnd(), 0);
  EXPECT_EQ(Message(), "docs(f): s\n\n");
}

// Bytes that are not valid UTF-8, and control characters, arrive in the
// message as they were pasted, and never reach the terminal raw.
TEST_F(LineEditorTest, InvalidBytesAndControlsAreKept) {
  const std::string answer = "x\377y\tz\344\270w";  // \377 and \344\270: not UTF-8
  ASSERT_TRUE(StartAtScope());
  Send({Paste(answer)});
  ASSERT_TRUE(terminal_.WaitForText("w"));
  for (const std::string& row : terminal_.Screen()) {
    EXPECT_EQ(row.find('\xff'), std::string::npos) << row;
    EXPECT_EQ(row.find("z\xe4\xb8w"), std::string::npos) << row;
  }
  terminal_.Press("Enter");
  ASSERT_TRUE(FinishFromSubject());
  EXPECT_EQ(terminal_.WaitForEnd(), 0);
  EXPECT_EQ(Message(), "docs(" + answer + "): s\n\n");
}

// Zero-width, direction and other format characters, and line and
// paragraph separators, arrive in the message as typed and are shown
// escaped: the screen shows each of them, and the text after a
// right-to-left override the right way round.
TEST_F(LineEditorTest, InvisibleCharactersAreShownEscaped) {
  const std::string answer = "a\u200Bb\u2028c\u202Edef\uFEFFgZ";
  ASSERT_TRUE(StartAtScope());
  Send({Text(answer)});
  EXPECT_TRUE(WaitForEditedLine(kScopePrompt, "a\\u200bb\\u2028c\\u202edef\\ufeffgZ"));
  terminal_.Press("Enter");
  ASSERT_TRUE(FinishFromSubject());
  EXPECT_EQ(terminal_.WaitForEnd(), 0);
  EXPECT_EQ(Message(), "docs(" + answer + "): s\n\n");
}

// --- Long answers ------------------------------------------------------------------

// `bytes` bytes of numbered pieces, so that a lost or repeated piece shows.
std::string NumberedText(std::size_t bytes, const char* piece_format) {
  std::string text;
  char piece[64];
  for (int i = 0; text.size() < bytes; ++i) {
    std::snprintf(piece, sizeof piece, piece_format, i);
    text += piece;
  }
  // Cut at a character boundary, then pad with ASCII to the size.
  while (text.size() > bytes) text.pop_back();
  while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
  if (!text.empty() && static_cast<unsigned char>(text.back()) >= 0xC0) text.pop_back();
  text.append(bytes - text.size(), '.');
  return text;
}

struct PasteCase {
  const char* name;
  std::size_t bytes;
  const char* piece_format;
  bool typed = false;  // typed 40 bytes at a time rather than pasted at once
};

void PrintTo(const PasteCase& c, std::ostream* out) { *out << c.name; }

class PasteTest : public LineEditorTest, public testing::WithParamInterface<PasteCase> {};

// A long answer pasted (or typed fast) at the body question is committed
// whole, and the terminal holds it as it shows the text written out:
// wrapped, no gaps, no copies.
TEST_P(PasteTest, CommittedWhole) {
  const std::string body = NumberedText(GetParam().bytes, GetParam().piece_format);
  ASSERT_TRUE(StartAtScope());
  terminal_.Type("ui\n");
  ASSERT_TRUE(Answer(kSubjectPrompt, "paste"));
  ASSERT_TRUE(WaitForPrompt(kBodyPrompt));
  if (GetParam().typed) {
    for (std::size_t at = 0; at < body.size(); at += 40) terminal_.Type(body.substr(at, 40));
    terminal_.Press("Enter");
  } else {
    Send({Paste(body + "\n")});
  }
  ASSERT_TRUE(WaitForPrompt(kBreakingPrompt, 120));
  // The conversation, scrolled-off rows included, reads as it would in
  // canonical mode: from the subject on, the answer once, wrapped, and
  // nothing else.
  TmuxTerminal::Rows expected = Wrapped(std::string(kSubjectPrompt) + "paste", 80);
  expected.emplace_back();
  for (const std::string& row : Transcript(kBodyPrompt, body, kBreakingPrompt))
    expected.push_back(row);
  TmuxTerminal::Rows shown = RowsFrom(terminal_.History(), kSubjectPrompt);
  EXPECT_TRUE(shown == expected) << Difference(shown, expected);
  ASSERT_TRUE(Answer(kBreakingPrompt, "") && Answer(kClosesPrompt, ""));
  EXPECT_EQ(terminal_.WaitForEnd(60), 0);
  std::string message = Message();
  EXPECT_EQ(message.size(), std::string("docs(ui): paste\n\n").size() + body.size() + 2);
  EXPECT_TRUE(message == "docs(ui): paste\n\n" + body + "\n\n") << "the message differs";
}

const PasteCase kPasteCases[] = {
    // Canonical mode cut this one at 4,095 bytes.
    {"FiveThousandBytes", 5000, "piece %04d, "},
    // Wide characters reach the ends of rows at every offset.
    {"HundredKibibytesMixed", 100 * 1024, "%05d界面测试，"},
    // Taller than the screen, so that the screen scrolls while it is typed.
    {"TypedTwoThousandBytes", 2000, "key %03d, ", true},
};

INSTANTIATE_TEST_SUITE_P(Sizes, PasteTest, testing::ValuesIn(kPasteCases),
                         [](const testing::TestParamInfo<PasteCase>& info) {
                           return std::string(info.param.name);
                         });

// The byte offset of the character `characters` characters into `text`.
std::size_t ByteOffset(std::string_view text, std::size_t characters) {
  std::size_t offset = 0;
  for (; characters > 0 && offset < text.size(); --characters) {
    ++offset;
    while (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80)
      ++offset;
  }
  return offset;
}

// The breaking-change prompt alone fills a row of 80 columns; an answer of
// several rows is edited in the middle, and every redraw leaves the screen
// holding exactly the prompt and the answer.
TEST_F(LineEditorTest, WrappedAnswerEditedInTheMiddle) {
  // 12 pieces of 10 or 11 columns: the answer's first row ends after 8.
  std::string answer;
  for (int i = 0; i < 12; ++i) answer += "迁移方法" + std::to_string(i) + "x";
  ASSERT_TRUE(StartAtScope());
  terminal_.Type("ui\n");
  ASSERT_TRUE(Answer(kSubjectPrompt, "wrap") && Answer(kBodyPrompt, ""));
  ASSERT_TRUE(WaitForPrompt(kBreakingPrompt));
  terminal_.Type(answer);
  ASSERT_TRUE(WaitForEditedLine(kBreakingPrompt, answer));

  // Into the answer's second row: 50 characters from its start.
  terminal_.Press("Home");
  terminal_.Press("Right", 50);
  terminal_.Type("插入的文字X");
  terminal_.Press("BSpace");
  answer.insert(ByteOffset(answer, 50), "插入的文字");
  ASSERT_TRUE(WaitForEditedLine(kBreakingPrompt, answer));
  const std::string prompt = kBreakingPrompt;
  auto [column, row] = CursorBefore(prompt + answer, prompt.size() + ByteOffset(answer, 55), 80);
  TmuxTerminal::Rows screen = terminal_.Screen();
  EXPECT_EQ(terminal_.Cursor(), std::make_pair(column, PromptRow(screen, prompt) + row))
      << TmuxTerminal::Show(screen);

  // Erase back across the end of the first row, then go on at the end.
  terminal_.Press("BSpace", 9);
  answer.erase(ByteOffset(answer, 46), ByteOffset(answer, 55) - ByteOffset(answer, 46));
  ASSERT_TRUE(WaitForEditedLine(kBreakingPrompt, answer));
  terminal_.Press("End");
  terminal_.Type("尾");
  answer += "尾";
  ASSERT_TRUE(WaitForEditedLine(kBreakingPrompt, answer));
  terminal_.Press("Enter");
  EXPECT_TRUE(WaitForTranscript(kBreakingPrompt, answer, kClosesPrompt));
  ASSERT_TRUE(Answer(kClosesPrompt, ""));
  EXPECT_EQ(terminal_.WaitForEnd(), 0);
  EXPECT_EQ(Message(), "docs(ui): wrap\n\nBREAKING CHANGE: " + answer + "\n\n");
}

struct WindowCase {
  const char* name;
  int columns, rows;
  int new_columns, new_rows;  // after a resize in the middle of the editing
};

void PrintTo(const WindowCase& c, std::ostream* out) { *out << c.name; }

class WindowTest : public LineEditorTest, public testing::WithParamInterface<WindowCase> {};

// An answer taller than the screen shows through a window of whole rows:
// after every edit, and after a resize, the screen is a run of consecutive
// rows of the prompt and the answer written out, and the cursor is where
// the edit left it.
TEST_P(WindowTest, AnswerTallerThanTheScreenEditedInTheMiddle) {
  int columns = GetParam().columns;
  std::string answer = NumberedText(5000, "%04d界面，");
  const std::string prompt = kScopePrompt;
  std::size_t cursor = 0;  // in characters
  auto window_shown = [&](const std::string& what) {
    TmuxTerminal::Rows expected = Wrapped(prompt + answer, columns);
    const std::pair<int, int> place =
        CursorBefore(prompt + answer, prompt.size() + ByteOffset(answer, cursor), columns);
    const int column = place.first, row = place.second;
    TmuxTerminal::Rows screen;
    bool shown =
        terminal_.WaitFor("a window on the answer, " + what, [&](const TmuxTerminal::Rows& rows) {
          screen = rows;
          for (std::size_t top = 0; top < expected.size(); ++top) {
            if (rows.empty() || rows[0] != expected[top]) continue;
            for (std::size_t i = 0; i < rows.size(); ++i)
              if (rows[i] != (top + i < expected.size() ? expected[top + i] : "")) return false;
            return terminal_.Cursor() == std::make_pair(column, row - static_cast<int>(top));
          }
          return false;
        });
    if (!shown) {
      std::pair<int, int> at = terminal_.Cursor();
      ADD_FAILURE() << what << ": the cursor stands at column " << at.first << ", row " << at.second
                    << "; it should be at column " << column << " of the answer's row " << row;
    }
    return shown;
  };

  ASSERT_TRUE(StartAtScope(columns, GetParam().rows));
  Send({Paste(answer)});
  for (unsigned char byte : answer) cursor += (byte & 0xC0) != 0x80;  // at the end
  ASSERT_TRUE(window_shown("after the paste"));
  terminal_.Press("Home");
  cursor = 0;
  ASSERT_TRUE(window_shown("at Home"));
  terminal_.Press("Right", 1200);
  cursor = 1200;
  ASSERT_TRUE(window_shown("1200 characters in"));
  terminal_.Type("插入XY");
  answer.insert(ByteOffset(answer, cursor), "插入XY");
  cursor += 4;
  ASSERT_TRUE(window_shown("after an insertion"));
  columns = GetParam().new_columns;
  Resize(columns, GetParam().new_rows);
  ASSERT_TRUE(window_shown("after a resize"));
  terminal_.Press("Left", 700);
  cursor -= 700;
  terminal_.Press("BSpace", 5);
  answer.erase(ByteOffset(answer, cursor - 5),
               ByteOffset(answer, cursor) - ByteOffset(answer, cursor - 5));
  cursor -= 5;
  ASSERT_TRUE(window_shown("after erasing 700 characters back"));
  terminal_.Press("C-k");
  answer.erase(ByteOffset(answer, cursor));
  ASSERT_TRUE(window_shown("after Ctrl-K"));
  terminal_.Press("Enter");
  ASSERT_TRUE(FinishFromSubject());
  EXPECT_EQ(terminal_.WaitForEnd(), 0);
  EXPECT_TRUE(Message() == "docs(" + answer + "): s\n\n") << "the message differs";
}

const WindowCase kWindowCases[] = {
    {"Wide", 80, 24, 53, 12},
    {"Narrow", 33, 12, 47, 6},
    // Eight wide characters to a row, and its last column blank; the
    // prompt takes two rows.
    {"SeventeenColumns", 17, 10, 26, 5},
};

INSTANTIATE_TEST_SUITE_P(Sizes, WindowTest, testing::ValuesIn(kWindowCases),
                         [](const testing::TestParamInfo<WindowCase>& info) {
                           return std::string(info.param.name);
                         });

// A narrower and then a wider window while an answer of several rows is being
// edited: after each resize the answer is drawn again for the new width, and
// no copy of it is left above.
TEST_F(LineEditorTest, ResizeWhileEditing) {
  std::string answer;
  for (int i = 0; i < 10; ++i) answer += "窗口大小" + std::to_string(i) + "-";
  ASSERT_TRUE(StartAtScope());
  terminal_.Type("ui\n");
  ASSERT_TRUE(WaitForPrompt(kSubjectPrompt));
  terminal_.Type(answer);
  ASSERT_TRUE(WaitForEditedLine(kSubjectPrompt, answer));
  for (int columns : {47, 61, 100}) {
    Resize(columns, 24);
    ASSERT_TRUE(WaitForEditedLine(kSubjectPrompt, answer)) << columns << " columns";
    terminal_.Press("Home");
    terminal_.Type(std::to_string(columns));
    answer.insert(0, std::to_string(columns));
    ASSERT_TRUE(WaitForEditedLine(kSubjectPrompt, answer)) << columns << " columns";
    terminal_.Press("End");
    int copies = 0;
    for (const std::string& row : terminal_.History())
      if (row.find("对本次提交进行简短") != std::string::npos) ++copies;
    EXPECT_EQ(copies, 1) << columns << " columns; the history:\n"
                         << TmuxTerminal::Show(terminal_.History());
  }
  terminal_.Press("Enter");
  EXPECT_TRUE(WaitForTranscript(kSubjectPrompt, answer, kBodyPrompt));
  ASSERT_TRUE(Answer(kBodyPrompt, "") && Answer(kBreakingPrompt, "") &&
              Answer(kClosesPrompt, ""));
  EXPECT_EQ(terminal_.WaitForEnd(), 0);
  EXPECT_EQ(Message(), "docs(ui): " + answer + "\n\n");
}

// A variable that an outer terminal put in the environment, inherited by
// tmux and so by the tool: tmux answers what it is, and the tool draws for
// tmux, whose resize wraps the rows of an answer anew. Drawn for the outer
// terminal (Emacs term, which never joins the rows it wraps), the answer
// came out a row too high after a resize, over the rows above.
struct InheritedCase {
  const char* name;
  const char* variable;
  const char* value;
};

void PrintTo(const InheritedCase& c, std::ostream* out) { *out << c.variable << "=" << c.value; }

class InheritedVariableTest : public LineEditorTest,
                              public testing::WithParamInterface<InheritedCase> {};

TEST_P(InheritedVariableTest, TmuxIsDrawnForAsTmux) {
  StartTool({}, {{GetParam().variable, GetParam().value}}, 40, 24);
  ASSERT_TRUE(Answer(kTypePrompt, "3") && WaitForPrompt(kScopePrompt));
  ASSERT_TRUE(Answer(kScopePrompt, "ui") && WaitForPrompt(kSubjectPrompt));
  // Five rows at 40 columns.
  const std::string answer = Repeated("修复登录问题", 15);
  terminal_.Type(answer);
  ASSERT_TRUE(WaitForEditedLine(kSubjectPrompt, answer));
  const TmuxTerminal::Rows before = terminal_.Screen();
  const int scope_row = PromptRow(before, kScopePrompt);
  ASSERT_EQ(PromptRow(before, kSubjectPrompt), scope_row + 2) << TmuxTerminal::Show(before);
  // The cursor on the answer's second row.
  terminal_.Press("Left", 50);
  Resize(80, 24);
  ASSERT_TRUE(WaitForEditedLine(kSubjectPrompt, answer));
  // The prompt stays where it was, below the question above and its empty
  // row.
  const TmuxTerminal::Rows after = terminal_.Screen();
  EXPECT_EQ(PromptRow(after, kScopePrompt), scope_row) << TmuxTerminal::Show(after);
  EXPECT_EQ(PromptRow(after, kSubjectPrompt), scope_row + 2) << TmuxTerminal::Show(after);
  terminal_.Press("Enter");
  ASSERT_TRUE(Answer(kBodyPrompt, "") && Answer(kBreakingPrompt, "") &&
              Answer(kClosesPrompt, ""));
  EXPECT_EQ(terminal_.WaitForEnd(), 0);
  EXPECT_EQ(Message(), "docs(ui): " + answer + "\n\n");
}

INSTANTIATE_TEST_SUITE_P(Variables, InheritedVariableTest,
                         testing::Values(InheritedCase{"EmacsTerm", "INSIDE_EMACS", "28.2,term:0.96"},
                                         InheritedCase{"GnuScreen", "STY", "1234.pts-0.host"},
                                         InheritedCase{"VimTerminal", "VIM_TERMINAL", "900"}),
                         [](const testing::TestParamInfo<InheritedCase>& info) {
                           return std::string(info.param.name);
                         });

// --- Typed ahead ---------------------------------------------------------------------

// Six lines pasted at the first question answer the six questions, as they
// would from a pipe; each answer shows after its prompt.
TEST_F(LineEditorTest, PastedBlockAnswersSixQuestions) {
  StartTool();
  ASSERT_TRUE(WaitForPrompt(kTypePrompt));
  Send({Paste("3\nui\nfix typo\nthe body\n不兼容\n#3\n")});
  EXPECT_EQ(terminal_.WaitForEnd(), 0);
  EXPECT_EQ(Message(),
            "docs(ui): fix typo\n\nthe body\n\nBREAKING CHANGE: 不兼容\n\nCloses fix #3");
  TmuxTerminal::Rows transcript = {std::string(kTypePrompt) + "3", ""};
  const std::pair<const char*, const char*> answers[] = {{kScopePrompt, "ui"},
                                                         {kSubjectPrompt, "fix typo"},
                                                         {kBodyPrompt, "the body"},
                                                         {kBreakingPrompt, "不兼容"},
                                                         {kClosesPrompt, "#3"}};
  for (const auto& [prompt, answer] : answers) {
    for (const std::string& row : Wrapped(std::string(prompt) + answer, 80))
      transcript.push_back(row);
    transcript.emplace_back();
  }
  transcript.pop_back();
  TmuxTerminal::Rows screen = terminal_.Screen();
  TmuxTerminal::Rows shown = RowsFrom(screen, kTypePrompt);
  // Below: nothing, or tmux's note that the pane's program has ended.
  if (shown.size() > transcript.size()) shown.resize(transcript.size());
  EXPECT_TRUE(shown == transcript) << "the screen:\n"
                                   << TmuxTerminal::Show(screen) << "the answers as typed:\n"
                                   << TmuxTerminal::Show(transcript);
}

// --- End of input ----------------------------------------------------------------

// How many times `sequence` stands on consecutive rows of `screen`.
int CountRows(const TmuxTerminal::Rows& screen, const TmuxTerminal::Rows& sequence) {
  int count = 0;
  for (std::size_t i = 0; i + sequence.size() <= screen.size(); ++i)
    count += std::equal(sequence.begin(), sequence.end(),
                        screen.begin() + static_cast<std::ptrdiff_t>(i));
  return count;
}

// Ctrl-D on an empty line: a required question asks again, an optional one
// gets no answer; on a line with text it erases the character under the
// cursor and ends nothing. As in canonical mode, nothing is echoed for it:
// the line end that follows the answer puts the next prompt on the next row.
TEST_F(LineEditorTest, ControlDOnAnEmptyLine) {
  const std::string type_prompt = Wrapped(kTypePrompt, 80)[0];
  StartTool();
  ASSERT_TRUE(WaitForPrompt(kTypePrompt));
  terminal_.Press("C-d");
  ASSERT_TRUE(terminal_.WaitFor(
      "the list again after the type prompt", [&](const TmuxTerminal::Rows& screen) {
        return CountRows(screen, {type_prompt, "[1] feat:       新的功能"}) == 1;
      }));
  ASSERT_TRUE(Answer(kTypePrompt, "fix"));
  ASSERT_TRUE(WaitForPrompt(kScopePrompt));
  terminal_.Press("C-d");
  const std::string scope_prompt = Wrapped(kScopePrompt, 80)[0];
  ASSERT_TRUE(terminal_.WaitFor("the scope prompt again", [&](const TmuxTerminal::Rows& screen) {
    return CountRows(screen, {scope_prompt, scope_prompt}) == 1;
  }));
  ASSERT_TRUE(WaitForPrompt(kScopePrompt));
  terminal_.Type("ui");
  terminal_.Press("Left");
  terminal_.Press("C-d");
  ASSERT_TRUE(WaitForEditedLine(kScopePrompt, "u"));
  terminal_.Press("Enter");
  ASSERT_TRUE(Answer(kSubjectPrompt, "label"));
  ASSERT_TRUE(WaitForPrompt(kBodyPrompt));
  terminal_.Press("C-d");
  ASSERT_TRUE(WaitForPrompt(kBreakingPrompt));
  // The breaking-change prompt fills its row: the next prompt is on the next.
  terminal_.Press("C-d");
  ASSERT_TRUE(WaitForPrompt(kClosesPrompt));
  TmuxTerminal::Rows screen = terminal_.Screen();
  TmuxTerminal::Rows expected = {Wrapped(kBodyPrompt, 80)[0], Wrapped(kBreakingPrompt, 80)[0],
                                 Wrapped(kClosesPrompt, 80)[0]};
  EXPECT_TRUE(RowsFrom(screen, kBodyPrompt) == expected) << TmuxTerminal::Show(screen);
  terminal_.Type("#3");
  terminal_.Press("Enter");
  EXPECT_EQ(terminal_.WaitForEnd(), 0);
  EXPECT_EQ(Message(), "fix(u): label\n\nCloses fix #3");
}

}  // namespace
}  // namespace ccommit::e2e
