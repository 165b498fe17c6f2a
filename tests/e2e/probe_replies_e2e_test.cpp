// The width probe's replies at a terminal that answers them (a stand-in
// for one): over a slow link, owed to an earlier run, or cut short. The
// tool must take them out of the input whenever they come, use only its
// own, and draw by what they measured.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "e2e/answering_terminal.hpp"
#include "e2e/stand_in_git.hpp"
#include "support/expected_texts.hpp"
#include "text/grapheme.hpp"

namespace ccommit::e2e {
namespace {

using namespace testing_support;  // the expected texts
using namespace std::chrono_literals;

// The subject typed with keys that move over pictographs, and what they
// make of it: at kNarrowColumns, it wraps after the prompt, where the
// pictographs' widths tell.
constexpr char kEditedSubjectKeys[] = "😀🤣ab\x1b[D\x1b[DZ\x1b[HY";
constexpr char kEditedSubject[] = "Y😀🤣Zab";
constexpr std::size_t kNarrowColumns = 32;

// How a terminal draws whose width table is older than Unicode 9.0, once
// `*narrow` holds: every pictograph in one column; before, as the tool
// counts. A code point after a joiner takes a cell of its own.
DrawnWidths OldTableWidths(const bool* narrow) {
  DrawnWidths widths;
  widths.joined_share_cell = false;
  widths.code_point = [narrow](char32_t c) -> std::size_t {
    const std::size_t width = CodePointWidth(c);
    return *narrow && c >= 0x1F000 && width == 2 ? 1 : width;
  };
  return widths;
}

class ProbeRepliesTest : public StandInGitTest {
 protected:
  // The line on `terminal`'s screen after the last `prompt` (its rows
  // that the terminal wrapped one onto the next, joined); empty when no
  // row holds the prompt.
  static std::string AnswerLine(const AnsweringTerminal& terminal, std::string_view prompt) {
    const std::vector<std::string> rows = terminal.screen().Rows();
    for (std::size_t row = rows.size(); row-- > 0;) {
      const std::size_t at = rows[row].find(prompt);
      if (at == std::string::npos) continue;
      std::string line = rows[row].substr(at + prompt.size());
      const VirtualTerminal& screen = terminal.screen();
      for (std::size_t next = row + 1; next < rows.size() && screen.Continues(next); ++next)
        line += rows[next];
      return line;
    }
    return "";
  }

  // Whether `terminal` shows kEditedSubject after the subject's prompt,
  // with the cursor right after its Y: where the keys that moved over the
  // pictographs left it, if the tool counted their widths as the terminal
  // draws them.
  static bool ShowsEditedSubject(const AnsweringTerminal& terminal) {
    const std::vector<std::string> rows = terminal.screen().Rows();
    std::size_t row = rows.size();
    while (row > 0 && rows[row - 1].find(kSubjectPrompt) == std::string::npos) --row;
    VirtualTerminal prompt(kNarrowColumns, 1);
    prompt.Feed(kSubjectPrompt);
    return AnswerLine(terminal, kSubjectPrompt) == kEditedSubject &&
           terminal.screen().cursor_row() + 1 == row &&
           terminal.screen().cursor_column() == prompt.cursor_column() + 1;
  }

  // Nothing of a reply shows on the screen or is left for the shell.
  static void ExpectNoReplyLeaked(AnsweringTerminal& terminal) {
    const std::string text = terminal.screen().Text();
    EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
    EXPECT_EQ(text.find("^["), std::string::npos) << text;
    EXPECT_EQ(terminal.screen().unknown(), "");
    EXPECT_EQ(terminal.LeftForTheShell(), "");
  }
};

// A run that stopped waiting for its replies leaves them to come while the
// next run at the same terminal asks its own: the next run takes them out
// of the input but measures by its own alone (the terminal here draws
// pictographs narrow only from the second run on, as after a change of
// its settings), and nothing of either shows or reaches the shell.
TEST_F(ProbeRepliesTest, AnEarlierRunsLateRepliesAreNotTakenForTheNextRunsOwn) {
  // Runs whose marks are alike cannot be told apart (1 in 64): they are
  // run again.
  for (int attempt = 0; attempt < 4; ++attempt) {
    SCOPED_TRACE(attempt);
    bool narrow = false;
    AnsweringTerminal terminal({.columns = kNarrowColumns, .widths = OldTableWidths(&narrow)});
    ASSERT_TRUE(terminal.open());
    terminal.Hold();
    ASSERT_TRUE(terminal.Start(Spec()));
    ASSERT_TRUE(terminal.WaitForText(kTypePrompt));
    terminal.Type("1\rfirst\rrun\r\r\r\r");
    ASSERT_EQ(terminal.WaitForExit(), 0);
    ASSERT_EQ(Message(), "feat(first): run\n\n");
    ASSERT_GT(terminal.held(), 0u);
    ForgetGitRun();

    narrow = true;
    ASSERT_TRUE(terminal.Start(Spec()));
    ASSERT_TRUE(terminal.WaitForProbes(2));
    ASSERT_EQ(terminal.marks().size(), 2u);
    if (terminal.marks()[0] == terminal.marks()[1]) continue;
    terminal.Release();
    ASSERT_TRUE(terminal.WaitForText(kTypePrompt));
    terminal.Type("1\rsecond\r");
    terminal.Type(kEditedSubjectKeys);
    EXPECT_TRUE(terminal.PumpUntil(
        [&] { return ShowsEditedSubject(terminal); }, 10))
        << terminal.screen().Text();
    terminal.Type("\r\r\r\r");
    ASSERT_EQ(terminal.WaitForExit(), 0);
    EXPECT_EQ(Message(), std::string("feat(second): ") + kEditedSubject + "\n\n");
    EXPECT_EQ(AnswerLine(terminal, kSubjectPrompt), kEditedSubject);
    ExpectNoReplyLeaked(terminal);
    return;
  }
  FAIL() << "every run picked the marks of the run before";
}

// Replies that come after the tool stopped waiting for them (0.7 s late,
// once keys were typed) are still its own: the answer typed meanwhile,
// drawn by the default widths, is drawn again by the terminal's.
TEST_F(ProbeRepliesTest, LateRepliesRedrawTheAnswerByTheTerminalsWidths) {
  const bool narrow = true;
  AnsweringTerminal terminal({.columns = kNarrowColumns, .widths = OldTableWidths(&narrow)});
  ASSERT_TRUE(terminal.open());
  terminal.Hold();
  ASSERT_TRUE(terminal.Start(Spec()));
  ASSERT_TRUE(terminal.WaitForProbes(1));
  const auto asked = AnsweringTerminal::Clock::now();
  ASSERT_TRUE(terminal.WaitForText(kTypePrompt));
  terminal.Type("1\rscope\r");
  terminal.Type(kEditedSubjectKeys);
  ASSERT_TRUE(terminal.WaitForText(kSubjectPrompt));
  // The link's delay, part of the input.
  terminal.PumpFor(std::chrono::ceil<std::chrono::milliseconds>(
      asked + 700ms - AnsweringTerminal::Clock::now()));
  terminal.Release();
  EXPECT_TRUE(terminal.PumpUntil(
      [&] { return ShowsEditedSubject(terminal); }, 10))
      << terminal.screen().Text();
  terminal.Type("\r\r\r\r");
  ASSERT_EQ(terminal.WaitForExit(), 0);
  EXPECT_EQ(Message(), std::string("feat(scope): ") + kEditedSubject + "\n\n");
  EXPECT_EQ(AnswerLine(terminal, kSubjectPrompt), kEditedSubject);
  ExpectNoReplyLeaked(terminal);
}

// Emacs vterm (libvterm) answers at most 64 bytes of what one write asked
// and drops the rest: the probe's replies, cut so, still measure the
// terminal, and none of their pieces is taken for keys.
TEST_F(ProbeRepliesTest, RepliesCutAt64BytesStillMeasure) {
  const bool narrow = true;
  AnsweringTerminal terminal(
      {.columns = kNarrowColumns, .widths = OldTableWidths(&narrow), .reply_limit = 64});
  ASSERT_TRUE(terminal.open());
  ASSERT_TRUE(terminal.Start(Spec()));
  ASSERT_TRUE(terminal.WaitForText(kTypePrompt));
  terminal.Type("1\rscope\r");
  terminal.Type(kEditedSubjectKeys);
  EXPECT_TRUE(terminal.PumpUntil(
      [&] { return ShowsEditedSubject(terminal); }, 10))
      << terminal.screen().Text();
  terminal.Type("\r\r\r\r");
  ASSERT_EQ(terminal.WaitForExit(10), 0);
  EXPECT_EQ(Message(), std::string("feat(scope): ") + kEditedSubject + "\n\n");
  ExpectNoReplyLeaked(terminal);
}

}  // namespace
}  // namespace ccommit::e2e
