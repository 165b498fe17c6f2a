#include "editor/screen_painter.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "editor/key_decoder.hpp"
#include "editor/terminal_profiles.hpp"
#include "editor/terminal_widths.hpp"
#include "support/shown_text.hpp"
#include "support/virtual_terminal.hpp"

namespace ccommit {
namespace {

using testing_support::Shown;
using testing_support::VirtualTerminal;

// A terminal with a few lines of earlier conversation, the prompt written
// after them, and a painter for it.
class PainterTest : public testing::Test {
 protected:
  void Start(std::string prompt, std::size_t width, std::size_t height, std::size_t earlier = 2) {
    prompt_ = std::move(prompt);
    width_ = width;
    height_ = height;
    terminal_.emplace(width, height, drawn_, quirks_);
    for (std::size_t i = 0; i < earlier; ++i) terminal_->Feed(std::string("L") + std::to_string(i) + "\r\n");
    earlier_ = earlier;
    terminal_->Feed(prompt_);
    history_at_start_ = terminal_->History();
    painter_.emplace(prompt_, width, height, widths_, traits_);
    buffer_ = EditBuffer();
  }

  // The terminal behaves as `profile` says, and the painter is told what
  // the program would be told there.
  void Use(const TerminalProfile& profile) {
    quirks_ = profile.behaviour;
    traits_ = profile.traits;
  }

  // Applies keys one by one, drawing after each, and checks the screen.
  void Keys(std::string_view keys, bool check_each = true) {
    while (!keys.empty()) {
      DecodedKey key = DecodeKey(keys, TerminalKeys{}, false);
      ASSERT_GT(key.length, 0u);
      EditBuffer::Applied applied = buffer_.Apply(key.action, keys.substr(0, key.length));
      keys.remove_prefix(key.length);
      painter_->Note(applied.change);
      std::string out = painter_->Paint(buffer_);
      largest_paint_ = std::max(largest_paint_, out.size());
      terminal_->Feed(out);
      last_paint_ = std::move(out);
      if (check_each) {
        ASSERT_NO_FATAL_FAILURE(CheckScreen());
      }
    }
  }

  // Types `text` one character at a time, drawing after each, as typing
  // does (Keys takes a run of characters as one key, as a paste is).
  void Type(std::string_view text, bool check_each = true) {
    for (std::size_t i = 0; i < text.size();) {
      const std::size_t length = CharacterLength(text, i);
      ASSERT_NO_FATAL_FAILURE(Keys(text.substr(i, length), check_each));
      i += length;
    }
  }

  // The bytes of the UTF-8 character at `at` in `text`.
  static std::size_t CharacterLength(std::string_view text, std::size_t at) {
    std::size_t length = 1;
    while (at + length < text.size() && (static_cast<unsigned char>(text[at + length]) & 0xC0) == 0x80)
      ++length;
    return length;
  }

  // Types `text` after the cursor at the answer's end as Type does, and
  // checks after each key what that key can have changed, at a cost bound
  // by the screen rather than by the answer: the history always, and the
  // whole screen wherever the painter wrote more than the character itself
  // (a new row, the window moved, rows written again). A character written
  // alone lands where the cursor was, which moves right along its row; the
  // next whole check reads it there.
  void TypeAtTheEnd(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
      const std::string_view character = text.substr(i, CharacterLength(text, i));
      const std::size_t row = terminal_->cursor_row();
      const std::size_t column = terminal_->cursor_column();
      ASSERT_NO_FATAL_FAILURE(Keys(character, false));
      if (last_paint_ == character) {
        ASSERT_NO_FATAL_FAILURE(CheckHistory());
        ASSERT_EQ(terminal_->cursor_row(), row) << "after " << testing::PrintToString(std::string(character));
        ASSERT_TRUE(terminal_->cursor_column() > column || terminal_->pending_wrap())
            << "after " << testing::PrintToString(std::string(character));
      } else {
        ASSERT_NO_FATAL_FAILURE(CheckScreen());
      }
      i += character.size();
    }
  }

  // The window becomes `width` columns wide: the terminal does with its
  // rows what it does, says where its cursor went, and the painter draws.
  void Resize(std::size_t width) {
    terminal_->Resize(width, height_);
    width_ = width;
    const ScreenPoint reported{terminal_->cursor_row(), terminal_->cursor_column()};
    terminal_->Feed(painter_->Resize(buffer_, width, height_, reported));
    ASSERT_NO_FATAL_FAILURE(CheckScreen());
  }

  // The screen holds the prompt and answer as echo would lay them out (or
  // a window of their rows around the cursor), the earlier lines above
  // them untouched, nothing below, and the cursor where the layout says.
  void CheckScreen() {
    ASSERT_NO_FATAL_FAILURE(CheckHistory());
    VirtualTerminal echo(width_, 4, drawn_);  // its history keeps the rows it scrolled off
    echo.Feed(prompt_ + Shown(buffer_.text(), widths_));
    const std::vector<std::string> full = echo.Transcript();
    LineLayout layout(prompt_, width_, widths_);
    const ScreenPoint cursor = layout.CursorAt(buffer_.text(), buffer_.cursor());
    const std::vector<std::string> rows = terminal_->Rows();
    // At the start of a row after a full one, the terminal may keep its
    // cursor at the full row's end (its pending wrap), as echo does.
    const bool pending = terminal_->pending_wrap();
    const long cursor_row = static_cast<long>(terminal_->cursor_row()) + (pending ? 1 : 0);
    const std::size_t cursor_column = pending ? 0 : terminal_->cursor_column();
    ASSERT_EQ(cursor_column, cursor.column)
        << testing::PrintToString(buffer_.text()) << " cursor " << buffer_.cursor() << " width " << width_;
    const long shift = static_cast<long>(cursor.row) - cursor_row;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const long full_row = static_cast<long>(r) + shift;
      std::string expected;
      if (full_row >= 0) {
        if (full_row < static_cast<long>(full.size())) expected = full[static_cast<std::size_t>(full_row)];
      } else {
        const long earlier = static_cast<long>(earlier_) + full_row;
        if (earlier >= 0) expected = std::string("L") + std::to_string(earlier);
      }
      ASSERT_EQ(rows[r], expected) << "row " << r << " of the screen, text " << testing::PrintToString(buffer_.text());
      // The terminal holds the prompt and answer as one line: a resize
      // wraps them anew as the editor lays them out (where it joins rows).
      const bool joins_rows = quirks_.reflow != TerminalBehaviour::Reflow::kEachRowApart;
      if (joins_rows && r > 0 && full_row > 0 && full_row < static_cast<long>(full.size()) && !rows[r].empty()) {
        ASSERT_TRUE(terminal_->Continues(r))
            << "row " << r << " of the screen does not go on from the one above, text "
            << testing::PrintToString(buffer_.text());
      }
    }
  }

  // Every sequence written was one the terminal knows, and nothing of the
  // prompt or answer went into the history while editing: only earlier
  // lines, in their order, and the prompt's first rows when writing it
  // alone scrolled them off.
  void CheckHistory() {
    ASSERT_EQ(terminal_->unknown(), "");
    std::vector<std::string> allowed = history_at_start_;
    for (std::size_t i = allowed.size(); i < earlier_; ++i) allowed.push_back("L" + std::to_string(i));
    const std::vector<std::string> history = terminal_->History();
    ASSERT_LE(history.size(), allowed.size());
    for (std::size_t i = 0; i < history.size(); ++i)
      ASSERT_EQ(history[i], allowed[i]) << "history row " << i;
  }

  // How the terminal draws (set before Start), and what the painter is
  // told of it.
  testing_support::DrawnWidths drawn_;
  TerminalBehaviour quirks_;
  TerminalWidths widths_;
  TerminalTraits traits_;
  std::string prompt_;
  std::size_t width_ = 0;
  std::size_t height_ = 0;
  std::size_t earlier_ = 0;
  std::vector<std::string> history_at_start_;
  std::optional<VirtualTerminal> terminal_;
  std::optional<ScreenPainter> painter_;
  EditBuffer buffer_;
  std::size_t largest_paint_ = 0;
  std::string last_paint_;  // what the last key drew
};

TEST_F(PainterTest, TypingChineseAndErasingLeavesNoHalfCharacters) {
  Start("范围: ", 20, 6);
  Keys("界面\x7FX");
  EXPECT_EQ(terminal_->Rows()[2], "范围: 界X");
}

// Terminals that draw ambiguous characters and emoji in their own ways, as
// each reported its widths.
struct DrawingCase {
  const char* name;
  MeasuredColumns reported;
  std::size_t ambiguous;     // columns of “ … — ·
  std::size_t pictograph;    // columns of a wide emoji
  bool joined_share_cell;
  std::size_t newest;        // columns of Unicode 15's pictographs (🫨 🩷 🪿)
};
const DrawingCase kDrawings[] = {
    {"as tmux", {1, 1, 2, 4, 2, 2}, 1, 2, true, 2},
    {"as VTE for CJK", {2, 1, 2, 4, 6, 2}, 2, 2, false, 2},
    {"as xterm.js with Unicode 6", {1, 1, 1, 2, 3, 2}, 1, 1, false, 1},
    // Drawing nothing at all for what its C library does not know.
    {"as tmux with glibc 2.36", {1, 1, 2, 4, 2, 2, {2, 2, 2, 2, 2, 2, 0}}, 1, 2, true, 0},
};

testing_support::DrawnWidths Drawn(const DrawingCase& c) {
  testing_support::DrawnWidths drawn;
  drawn.joined_share_cell = c.joined_share_cell;
  drawn.code_point = [c](char32_t cp) -> std::size_t {
    for (char32_t a : {0x201C, 0x201D, 0x2018, 0x2019, 0x2026, 0x2014, 0x00B7})
      if (cp == a) return c.ambiguous;
    if (cp >= 0x1F000 && CodePointWidth(cp) == 2)
      return WidePictographAge(cp) >= UnicodeVersion{15, 0} ? c.newest : c.pictograph;
    return CodePointWidth(cp);
  };
  return drawn;
}

TEST_F(PainterTest, LaysOutByTheWidthsTheTerminalReported) {
  const std::string text =
      "修复“登录”问题……a❤️b😀c👍🏽d👨‍👩‍👧e🇨🇳f·—";
  for (const DrawingCase& c : kDrawings) {
    SCOPED_TRACE(c.name);
    for (std::size_t width : {17, 23}) {
      drawn_ = Drawn(c);
      widths_ = WidthsFromMeasures(c.reported);
      Start("范围(必填): ", width, 8);
      ASSERT_NO_FATAL_FAILURE(Type(text));
      // Over every character back to the start, erasing one in the middle.
      for (int i = 0; i < 12; ++i) ASSERT_NO_FATAL_FAILURE(Keys("\x1B[D"));
      ASSERT_NO_FATAL_FAILURE(Keys("\x7F\x7F\x7F"));
      for (int i = 0; i < 10; ++i) ASSERT_NO_FATAL_FAILURE(Keys("\x1B[D"));
      ASSERT_NO_FATAL_FAILURE(Keys("\x7FX\x05\x7F"));
    }
  }
}

TEST_F(PainterTest, CjkSymbolsAmongThePictographsAreWideWhereEmojiAreNot) {
  // 〰 〽 ㊗ are pictographs, but wide since long before emoji were: two
  // columns in every terminal, also where 😀 is one.
  for (const DrawingCase& c : kDrawings) {
    SCOPED_TRACE(c.name);
    for (std::size_t width : {40, 17}) {
      drawn_ = Drawn(c);
      widths_ = WidthsFromMeasures(c.reported);
      Start("范围(必填): ", width, 6);
      ASSERT_NO_FATAL_FAILURE(Type("\u3030\u303D\u3297ab"));
      ASSERT_NO_FATAL_FAILURE(Keys("\x1B[D\x1B[DZ\x1B[HY"));
      EXPECT_EQ(buffer_.text(), "Y\u3030\u303D\u3297Zab");
      if (width == 40) {
        EXPECT_EQ(terminal_->Rows()[2], "范围(必填): Y\u3030\u303D\u3297Zab");
      }
    }
  }
}

// A pictograph that the terminal draws as nothing (tmux: Unicode 15's with
// glibc 2.36) is shown escaped, wherever that terminal measured so, and
// committed as typed; typing it, moving over it, erasing it and finishing
// keep the screen what echo of what is shown leaves.
TEST_F(PainterTest, PictographsDrawnAsNothingAreShownEscaped) {
  const std::string text = "a\U0001FAE8b\U0001FA77\uFE0F\U0001FAF7\U0001F3FD\U0001FAE0c";
  for (const DrawingCase& c : kDrawings) {
    SCOPED_TRACE(c.name);
    for (std::size_t width : {40, 17, 9}) {
      SCOPED_TRACE("width " + std::to_string(width));
      drawn_ = Drawn(c);
      widths_ = WidthsFromMeasures(c.reported);
      Start("范围: ", width, 8, 1);
      ASSERT_NO_FATAL_FAILURE(Type(text));
      if (width == 40) {
        const std::string start = c.newest == 0 ? "a\\U0001fae8b" : "a\U0001FAE8b";
        EXPECT_EQ(terminal_->Rows()[1].rfind("范围: " + start, 0), 0u) << terminal_->Rows()[1];
      }
      for (int i = 0; i < 5; ++i) ASSERT_NO_FATAL_FAILURE(Keys("\x1B[D"));
      ASSERT_NO_FATAL_FAILURE(Keys("\x7F"));  // 🫨 goes
      // Z after 🫷🏽, then 🫷🏽 goes.
      ASSERT_NO_FATAL_FAILURE(Keys("\x1B[C\x1B[C\x1B[CZ\x1B[D\x7F"));
      ASSERT_NO_FATAL_FAILURE(Type("\U0001FABF"));
      EXPECT_EQ(buffer_.text(), "ab\U0001FA77\uFE0F\U0001FABFZ\U0001FAE0c");
      ASSERT_NO_FATAL_FAILURE(Keys("\x05"));
      terminal_->Feed(painter_->Finish(buffer_, true));
      VirtualTerminal echo(width, 8, drawn_);
      echo.Feed("L0\r\n范围: " + Shown(buffer_.text(), widths_) + "\r\n");
      EXPECT_EQ(terminal_->Rows(), echo.Rows());
    }
  }
}

TEST_F(PainterTest, WidthsLearnedLateDrawTheAnswerAgain) {
  // Typed before the terminal's replies came: laid out by the defaults,
  // which this terminal does not draw by.
  const DrawingCase& vte = kDrawings[1];
  // Also in a terminal that copies an erased screen into its history, and
  // for an answer taller than the screen.
  for (const Terminal terminal : {Terminal::kDefault, Terminal::kTmux}) {
    for (const std::size_t height : {8u, 3u}) {
      SCOPED_TRACE("as " + std::string(ProfileOf(terminal).name) + ", " + std::to_string(height) + " rows");
      Use(ProfileOf(terminal));
      drawn_ = Drawn(vte);
      widths_ = {};
      Start("范围(必填): ", 40, height);
      ASSERT_NO_FATAL_FAILURE(Type("“登录”……👨‍👩‍👧" + std::string(height == 3 ? 100 : 0, 'x'), false));
      widths_ = WidthsFromMeasures(vte.reported);
      terminal_->Feed(painter_->SetWidths(buffer_, widths_));
      ASSERT_NO_FATAL_FAILURE(CheckScreen());
      ASSERT_NO_FATAL_FAILURE(Keys("\x1B[D\x1B[D\x7F"));
      // The same widths again change nothing.
      EXPECT_EQ(painter_->SetWidths(buffer_, widths_), "");
    }
  }
}

TEST_F(PainterTest, WrapsAndEditsInTheMiddle) {
  Start("说明本次提交的影响范围(必填): ", 40, 8);
  Keys("abcdefghij界面界面界面0123456789xyz");
  Keys("\x1B[H中");
  Keys("\x1B[C\x1B[C\x1B[CQ");
  Keys("\x7F\x7F\x1B[3~\x0B");
  Keys("\x05 end");
}

TEST_F(PainterTest, WideCharacterThatNoLongerFitsMovesDownAndBack) {
  Start("P> ", 6, 5);
  Keys("ab界");         // 界 does not fit after "P> ab": it goes to row 2
  Keys("\x01x");        // one more in front pushes more over
  Keys("\x7F\x7F");     // and erasing brings it back
  Keys("\x05\x7F\x7F");
}

TEST_F(PainterTest, EscapedFormsAndMarks) {
  Start("> ", 7, 5);
  Keys("a\t\xFF" "e\u0301\u0085b");
  Keys("\x1B[D\x1B[D\x7F\x1B[D\x7F");
  EXPECT_EQ(buffer_.text(), "a\xFF\u0085" "b");
  // A mark after the window's last cell still joins that cell.
  Start("> ", 4, 2);
  Keys("ab\xFF\u0301\x1B[D\x1B[D\x1B[Dx");
  Start("> ", 12, 2);
  Keys("abhdefg \xE7\x95\u0301\x1B[D\x1B[D\x1B[D\x1B[D{");
}

// Zero-width and format characters are shown escaped, each on its own: the
// screen shows every character of the answer, and none turns what follows
// around. A joiner shows until a pictograph after it makes an emoji
// sequence with the one before it.
TEST_F(PainterTest, FormatCharactersAreShownEscaped) {
  Start("> ", 40, 5);
  Keys("a\u200Bb\u2028c\u202Edef\uFEFFgZ");
  EXPECT_EQ(terminal_->Rows()[2], "> a\\u200bb\\u2028c\\u202edef\\ufeffgZ");
  Keys("\x15\U0001F468\u200D");
  EXPECT_EQ(terminal_->Rows()[2], "> \U0001F468\\u200d");
  Keys("\U0001F469");
  EXPECT_EQ(terminal_->Rows()[2], "> \U0001F468\u200D\U0001F469");
}

TEST_F(PainterTest, AnswerTallerThanTheScreenShowsAWindow) {
  Start("P> ", 10, 4);
  std::string keys;
  for (int i = 0; i < 60; ++i) keys += static_cast<char>('a' + i % 26);
  Keys(keys);
  Keys("\x01");  // to the start: the window goes up
  Keys("界");
  for (int i = 0; i < 30; ++i) Keys("\x1B[C");  // down through the rows
  Keys("\x0B");  // erase to the end: the window comes back to the end
  Keys("\x15");  // erase everything
}

// Random edits at random places in a text with every kind of character:
// after each key the screen is exactly what the layout says.
TEST_F(PainterTest, RandomEditsKeepTheScreenExact) {
  const std::vector<std::string> keys = {"a", "界", "e\u0301", "\xFF", "\t", "\U0001F1E8", " ", "面面面",
                                         "\U0001F44D\U0001F3FB", "xyz", "\u200B", "\u200D", "\U0001F469",
                                         "\u202E", "\x7F", "\x1B[3~", "\x1B[D",
                                         "\x1B[C", "\x01", "\x05", "\x17", "\x0B"};
  // Also where a wide character that did not fit at a row's end leaves a
  // cell that the character before it holds (rxvt-unicode).
  for (bool holds_end_cell : {false, true}) {
    quirks_.holds_end_cell = holds_end_cell;
    for (std::size_t width : {3u, 5u, 9u, 16u}) {
      SCOPED_TRACE("width " + std::to_string(width) + (holds_end_cell ? ", end cell held" : ""));
      std::mt19937 random(static_cast<unsigned>(width));
      Start("提示: ", width, 5);
      for (int i = 0; i < 400; ++i) {
        ASSERT_NO_FATAL_FAILURE(Keys(keys[random() % keys.size()]));
      }
    }
  }
}

// A key costs output bounded by the screen, not by the answer: while a
// 100 KiB answer is edited anywhere in it, no key makes the editor write as
// many bytes as the screen has cells, and typing in the middle moves the
// rows after it sideways instead of writing them again.
TEST_F(PainterTest, EditingALongAnswerWritesLessThanAScreen) {
  for (const std::string piece : {"abcdefg ", "界面ab "}) {
    Start("说明本次提交的影响范围(必填): ", 80, 24);
    std::string paste;
    while (paste.size() < 100 * 1024) paste += piece;
    Keys(paste, false);
    ASSERT_NO_FATAL_FAILURE(CheckScreen());
    const auto edit = [&](std::string_view keys, std::size_t at_most) {
      largest_paint_ = 0;
      Keys(keys, false);
      ASSERT_NO_FATAL_FAILURE(CheckScreen());
      EXPECT_LT(largest_paint_, at_most) << testing::PrintToString(std::string(keys.substr(0, 12)));
    };
    std::string lefts;
    for (int i = 0; i < 3000; ++i) lefts += "\x1B[D";  // up through many windows
    const std::size_t screen = 80 * 24;
    edit(lefts, screen / 3);
    edit("x", screen / 3);  // typing in the middle
    edit("yz\x7F\x7F\x1B[3~", screen / 3);
    edit("\x17", screen / 3);
    edit("\x01", screen);  // Home: a new window
    edit("x", screen / 3);  // typing at the window's top
    edit("\x7F\x1B[C\x1B[C\x7F", screen / 3);
    edit("\x05", screen);  // End
    edit("end", 100);
  }
}

// After Enter the screen is what canonical echo leaves: the prompt, the
// answer as typed, and the cursor at the start of the next row.
TEST_F(PainterTest, FinishLeavesTheScreenOfEcho) {
  struct Case {
    std::string prompt;
    std::string typed;
    std::size_t width;
    std::size_t height;
  };
  std::string long_answer(300, 'z');
  const std::vector<Case> cases = {
      {"范围: ", "界面", 20, 6},
      {"P> ", "abc", 6, 6},                 // ends exactly at the row's end
      {"P> ", "ab界", 6, 6},                // wide character moved to the next row
      {"1234", "", 4, 6},                   // an empty answer after a prompt that fills the row
      {"1234", "\u0301", 4, 6},             // a mark joining the prompt's last character
      {"P> ", "abc\u0301", 6, 6},           // a mark joining the row's last character
      {"P> ", "ab\x1B[D\x1B[Dx", 5, 6},     // cursor in the middle at Enter
      {"P> ", long_answer + "\x01", 10, 6},  // taller than the screen, cursor at the start
  };
  for (const Case& c : cases) {
    Start(c.prompt, c.width, c.height, 1);
    Keys(c.typed, false);
    terminal_->Feed(painter_->Finish(buffer_, true));
    terminal_->Feed("\n");  // the empty line after each answer

    VirtualTerminal echo(c.width, c.height);
    echo.Feed(std::string("L0\r\n") + c.prompt + Shown(buffer_.text()) + "\r\n\n");
    EXPECT_EQ(terminal_->Rows(), echo.Rows()) << c.prompt << buffer_.text();
    EXPECT_EQ(terminal_->cursor_row(), echo.cursor_row()) << c.prompt << buffer_.text();
    EXPECT_EQ(terminal_->cursor_column(), 0u);
  }
}

// An answer taller than the screen, typed (its first rows no longer on the
// screen), edited near its start and ended with Enter: the history and the
// screen read as canonical echo would leave them, the prompt and the final
// answer once, whatever the edits and wherever the cursor was at Enter.
TEST_F(PainterTest, HistoryHoldsTheAnswerOnce) {
  struct Case {
    const char* name;
    std::size_t width;
    std::size_t height;
    std::string edits;  // after typing the answer
    std::string prompt = "提示: ";
  };
  std::string lefts;
  for (int i = 0; i < 12; ++i) lefts += "\x1B[D";
  const std::vector<Case> cases = {
      {"typed only", 10, 4, ""},
      {"inserted near the start", 10, 4, "\x01\x1B[C\x1B[CXY"},
      {"erased near the start, ended there", 10, 4, "\x01\x1B[C\x7F\x1B[3~"},
      {"edited, then back at the end", 12, 5, "\x01\x1B[C界面\x05"},
      {"edited, then half way down", 12, 5, "\x01Q" + lefts + "\x05" + lefts},
      {"wide characters, 80 by 24", 80, 24, "\x01\x1B[C\x1B[C插入\x7F"},
      // Writing the prompt alone scrolled its first rows off the screen.
      {"a prompt taller than the screen", 10, 2, "\x01X", "说明本次提交的影响范围(必填): "},
  };
  // Also where rows deleted at the screen's top go into the history
  // (rxvt-unicode, as GNU screen and libvterm), and where erasing the whole
  // screen copies it there (tmux).
  for (const Terminal terminal : {Terminal::kDefault, Terminal::kRxvtUnicode, Terminal::kTmux}) {
    for (const Case& c : cases) {
      SCOPED_TRACE("as " + std::string(ProfileOf(terminal).name));
      Use(ProfileOf(terminal));
      Start(c.prompt, c.width, c.height);
      std::string typed;
      for (int i = 0; typed.size() < c.width * c.height * 3; ++i)
        typed += std::to_string(i) + (i % 3 == 0 ? "界面 " : "ab ");
      // What fits on the screen below the prompt comes as a paste (no
      // character takes more columns than bytes), which cannot move the
      // window yet; the rest is typed, the window moving down a row at a
      // time.
      std::size_t pasted = c.height > 4 ? c.width * (c.height - 4) : 0;
      while (pasted > 0 && (static_cast<unsigned char>(typed[pasted]) & 0xC0) == 0x80) --pasted;
      ASSERT_NO_FATAL_FAILURE(Keys(std::string_view(typed).substr(0, pasted))) << c.name;
      ASSERT_NO_FATAL_FAILURE(TypeAtTheEnd(std::string_view(typed).substr(pasted))) << c.name;
      ASSERT_NO_FATAL_FAILURE(Keys(c.edits)) << c.name;
      terminal_->Feed(painter_->Finish(buffer_, true));
      terminal_->Feed("next\r\n");

      VirtualTerminal echo(c.width, c.height);
      echo.Feed("L0\r\nL1\r\n" + prompt_ + Shown(buffer_.text()) + "\r\nnext\r\n");
      EXPECT_EQ(terminal_->Transcript(), echo.Transcript()) << c.name;
      EXPECT_EQ(terminal_->History(), echo.History()) << c.name;
      EXPECT_EQ(terminal_->cursor_row(), echo.cursor_row()) << c.name;
      EXPECT_EQ(terminal_->cursor_column(), 0u) << c.name;
    }
  }
}

// The window follows the cursor down after an edit near the answer's start
// by moving the rows on the screen: a row's worth of bytes, not a screen.
TEST_F(PainterTest, WindowMovesDownCheaplyAfterAnEdit) {
  Start("说明本次提交的影响范围(必填): ", 80, 24);
  std::string typed;
  for (int i = 0; typed.size() < 80 * 24 * 3; ++i) typed += "word" + std::to_string(i) + " ";
  Type(typed, false);
  Keys("\x01");  // the window at the top
  Keys("xy");     // an edit near the start
  const std::size_t screen = 80 * 24;
  std::size_t largest_move = 0;
  for (int i = 0; i < 80 * 30; ++i) {  // down past the window's bottom, a column at a time
    largest_paint_ = 0;
    ASSERT_NO_FATAL_FAILURE(Keys("\x1B[C", i % 97 == 0));
    largest_move = std::max(largest_move, largest_paint_);
  }
  ASSERT_NO_FATAL_FAILURE(CheckScreen());
  EXPECT_LE(largest_move, screen / 10);
}

// After every key and every resize, whatever came before, the screen shows
// the prompt and answer once, with the cursor in place, in each terminal
// the editor knows (they differ in what ends a line of wrapped rows, in
// what a resize does with the rows, in how they move wide characters along
// a row...), the painter told what the program is told there.
TEST_F(PainterTest, ResizesAfterAnyEditsShowThePromptAndAnswerOnce) {
  struct Step {
    enum Kind { kType, kKeys, kResize } kind;
    std::string keys;  // kType: typed a character at a time; kKeys: keys
    std::size_t width = 0;
  };
  struct Case {
    const char* name;
    std::size_t width;
    std::vector<Step> steps;
    // A resize leaves the answer ending at a full row with the cursor at
    // its end: a terminal that kept the cursor's rows reports the column
    // that one wrapping them anew would, and is taken for one.
    bool ends_at_full_row = false;
  };
  const auto type = [](std::string text) { return Step{Step::kType, std::move(text)}; };
  const auto keys = [](std::string text) { return Step{Step::kKeys, std::move(text)}; };
  const auto resize = [](std::size_t width) { return Step{Step::kResize, "", width}; };
  const auto repeat = [](std::string_view text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
  };
  const std::string cjk60 = repeat("界", 60);
  const std::string left = "\x1B[D";
  const std::vector<Case> cases = {
      {"typed key by key, then shrunk", 80,
       {type("The second command needs root, and the first one " + repeat("ab ", 30)),
        resize(50), resize(40), resize(33)}},
      {"CJK typed key by key, then shrunk", 80, {type(cjk60), resize(44), resize(40)}},
      {"typed to a full row's end at the new width", 80,
       {type(repeat("界面", 30)), resize(50), resize(80), resize(50)}, true},
      {"60 CJK, Left x10, shrunk to 50", 80, {keys(cjk60), keys(repeat(left, 10)), resize(50)}},
      {"60 CJK, Left x10, shrunk to 40", 80, {keys(cjk60), keys(repeat(left, 10)), resize(40)}},
      {"60 CJK typed, Left x10, shrunk to 50 then 40", 80,
       {type(cjk60), keys(repeat(left, 10)), resize(50), resize(40)}},
      {"narrow, edit near the start, widen, End, narrow", 80,
       {type(cjk60 + "abc"), resize(40), keys("\x01\x1B[C\x1B[C"), type("改“过”"),
        keys("\x7F"), resize(80), keys("\x05"), resize(40), type("尾"), resize(50)}},
      {"erased back over a row's start, typed again, shrunk", 40,
       {type(repeat("x", 20) + "界面"), keys("\x7F\x7F\x7F"), type("yz界"), resize(30),
        keys("\x7F\x7F\x7F\x7F"), type("abcd"), resize(25)}},
      {"ends with a full row, then shrunk and widened", 40,
       {type(repeat("界", 13)), resize(30), resize(44), keys("\x7F"), type("界"), resize(40)}},
  };
  for (const TerminalProfile& terminal : TerminalProfiles()) {
    for (const Case& c : cases) {
      // Konsole's are drawn again from the cursor's row, whatever it says.
      using Reflow = TerminalBehaviour::Reflow;
      if (c.ends_at_full_row && terminal.behaviour.reflow != Reflow::kAllLines &&
          terminal.behaviour.reflow != Reflow::kLinesAboveCursor)
        continue;
      SCOPED_TRACE("as " + std::string(terminal.name) + ": " + c.name);
      Use(terminal);
      Start("对本次提交进行简短描述(必填): ", c.width, 12);
      for (const Step& step : c.steps) {
        SCOPED_TRACE(step.kind == Step::kResize ? "resize to " + std::to_string(step.width)
                                                : testing::PrintToString(step.keys));
        switch (step.kind) {
          case Step::kType: ASSERT_NO_FATAL_FAILURE(Type(step.keys)); break;
          case Step::kKeys: ASSERT_NO_FATAL_FAILURE(Keys(step.keys)); break;
          case Step::kResize: ASSERT_NO_FATAL_FAILURE(Resize(step.width)); break;
        }
      }
    }
  }
}

// Wide characters are never moved along a row by insert or delete
// character: a terminal that draws them twice then shows them right.
TEST_F(PainterTest, WideCharactersAreNotShiftedAlongARow) {
  Use(ProfileOf(Terminal::kKitty));
  Start("提示: ", 30, 6);
  ASSERT_NO_FATAL_FAILURE(Type("ab界面cd测试ef"));
  ASSERT_NO_FATAL_FAILURE(Keys("\x01\x1B[Cx\x7F\x7F"));
  ASSERT_NO_FATAL_FAILURE(Type("界"));
  ASSERT_NO_FATAL_FAILURE(Keys("\x1B[3~\x1B[3~"));
}

TEST_F(PainterTest, EndOfInputOnAnEmptyLineLeavesTheCursorAfterThePrompt) {
  Start("1234", 4, 6, 1);
  terminal_->Feed(painter_->Finish(buffer_, false));
  terminal_->Feed("\n");
  VirtualTerminal echo(4, 6);
  echo.Feed("L0\r\n1234\r\n");
  EXPECT_EQ(terminal_->Rows(), echo.Rows());
  EXPECT_EQ(terminal_->cursor_row(), echo.cursor_row());
}

TEST_F(PainterTest, RedrawAfterAStopAndClearScreen) {
  Start("P> ", 8, 6);
  Keys("abcdefgh\x1B[D\x1B[D");
  terminal_->Feed(painter_->LeaveBelow(buffer_));
  terminal_->Feed("[1]+ Stopped\r\n$ fg\r\n");
  terminal_->Feed(painter_->RedrawHere(buffer_, 8, 6));
  EXPECT_EQ(terminal_->Rows()[4], "P> abcde");
  EXPECT_EQ(terminal_->Rows()[5], "fgh");
  EXPECT_EQ(terminal_->cursor_row(), 5u);
  EXPECT_EQ(terminal_->cursor_column(), 1u);
  terminal_->Feed(painter_->ClearAndRedraw(buffer_));
  EXPECT_EQ(terminal_->Text(), "P> abcde\nfgh");
  EXPECT_EQ(terminal_->cursor_row(), 1u);
  EXPECT_EQ(terminal_->cursor_column(), 1u);
}

}  // namespace
}  // namespace ccommit
