#include "editor/session_step.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "editor/terminal_widths.hpp"
#include "editor/width_probe.hpp"
#include "support/answering_terminal.hpp"
#include "support/virtual_terminal.hpp"
#include "text/grapheme.hpp"

namespace ccommit {
namespace {

using std::chrono::milliseconds;
using Kind = SessionEvent::Kind;

constexpr std::string_view kPrompt = "> ";
constexpr WindowSize kSize{40, 10};

// An event at a moment, in milliseconds from the start.
struct Timed {
  int at;
  SessionEvent event;
};

Timed Bytes(int at, std::string_view bytes) { return {at, {.kind = Kind::kBytes, .bytes = bytes}}; }
// Bytes that come with more already waiting behind them (a paste in pieces).
Timed BytesWithMore(int at, std::string_view bytes) {
  return {at, {.kind = Kind::kBytes, .bytes = bytes, .input_waiting = true}};
}
Timed Resize(int at, std::size_t columns) {
  return {at, {.kind = Kind::kResized, .size = {columns, kSize.rows}}};
}
Timed Stop(int at) { return {at, {.kind = Kind::kStopAsked}}; }
Timed HangUp(int at) { return {at, {.kind = Kind::kHangUp}}; }

// The whole answer of a terminal to this run's width probe on `row`: the
// start mark, each sample a column wide, the end mark, the grapheme cluster
// mode, the fence.
std::string ProbeAnswer(int row) {
  const auto report = [row](std::size_t column) {
    return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "R";
  };
  std::string answer = report(RunProbeMarks().start);
  for (std::size_t i = 0; i < WidthProbe::kFirstSamples; ++i) answer += report(2);
  return answer + report(RunProbeMarks().end) + "\x1b[?62;22c";
}
const std::string kProbeAnswer = ProbeAnswer(1);

// Whether `write` asks a part of the probe (and draws the answer again).
bool WritesAPart(const std::string& write) {
  for (std::size_t part = 0; part < ProbeParts::kParts; ++part)
    if (write.find(ProbeParts::Request(part)) != std::string::npos) return true;
  return false;
}

// Drives the step as the loop around it does: between the events, it tells
// the time at each deadline the step gives; after a stop it tells that the
// tool goes on; after an answer it begins the next. Notes what happened and
// when, as "time:what": "draw" (bytes written), "ask" (a cursor position
// request after a resize), "part" (a part of the probe, drawn over with the
// answer), "stop", "answer=TEXT", "end-of-input=TEXT",
// "hang-up=TEXT".
class Driver {
 public:
  explicit Driver(bool probe) {
    if (probe) step_.WidthsAsked(At(0));
    Begin();
  }

  void Run(const std::vector<Timed>& events) {
    for (const Timed& timed : events) {
      TellTimeUntil(At(timed.at));
      if (timed.event.kind == Kind::kResized) terminal_.Resize(timed.event.size.columns, kSize.rows);
      Take(step_.Feed(timed.event, At(timed.at)), timed.at);
    }
    TellTimeUntil(At(100000));
  }

  const std::vector<std::string>& trace() const { return trace_; }
  std::string CursorRow() const {
    const std::vector<std::string> rows = terminal_.Rows();
    return terminal_.cursor_row() < rows.size() ? rows[terminal_.cursor_row()] : "";
  }
  SessionStep& step() { return step_; }

 private:
  static SessionStep::TimePoint At(int ms) { return SessionStep::TimePoint{} + milliseconds(ms); }
  static int Ms(SessionStep::TimePoint at) {
    return static_cast<int>(std::chrono::duration_cast<milliseconds>(at.time_since_epoch()).count());
  }

  void Begin() {
    terminal_.Feed(std::string("\r\n") + std::string(kPrompt));
    step_.BeginAnswer(kPrompt, kSize);
    deadline_.reset();
  }

  void TellTimeUntil(SessionStep::TimePoint until) {
    for (int i = 0; i < 100 && deadline_ && *deadline_ <= until; ++i) {
      const SessionStep::TimePoint at = *deadline_;
      Take(step_.Feed({.kind = Kind::kTime}, at), Ms(at));
    }
  }

  void Take(const SessionStep::Result& result, int at) {
    const std::string when = std::to_string(at) + ":";
    if (WritesAPart(result.write)) trace_.push_back(when + "part");
    else if (result.write.find("\x1b[6n") != std::string::npos) trace_.push_back(when + "ask");
    else if (!result.write.empty() && !result.answer && !result.stop) trace_.push_back(when + "draw");
    terminal_.Feed(result.write);
    deadline_ = result.deadline;
    if (result.stop) {
      trace_.push_back(when + "stop");
      Take(step_.Feed({.kind = Kind::kContinued, .size = kSize}, At(at)), at);
      return;
    }
    if (!result.answer) return;
    const char* const ends[] = {"answer=", "end-of-input=", "hang-up="};
    trace_.push_back(when + ends[static_cast<int>(result.answer->end)] + result.answer->text);
    Begin();
  }

  SessionStep step_{TerminalKeys{.end_of_file = 4}, TerminalEnvironment{}};
  testing_support::VirtualTerminal terminal_{kSize.columns, kSize.rows};
  std::optional<SessionStep::TimePoint> deadline_;
  std::vector<std::string> trace_;
};

struct Case {
  const char* name;
  bool probe;  // the width probe was written at 0
  std::vector<Timed> events;
  std::vector<std::string> trace;
  std::string cursor_row;  // the cursor's row at the end
};

const Case kCases[] = {
    {"typed keys are drawn as they come",
     false, {Bytes(0, "ab"), Bytes(10, "c")}, {"0:draw", "10:draw"}, "> abc"},
    {"a paste is drawn once, when it is all in",
     false, {BytesWithMore(0, "ab\x01"), BytesWithMore(0, "cd\x05"), Bytes(0, "e")},
     {"0:draw"}, "> cdabe"},
    {"CR LF split across two answers is one Enter",
     false, {Bytes(0, "ab\r"), Bytes(50, "\ncd\r")}, {"0:answer=ab", "50:answer=cd"}, "> "},
    {"LF alone after an answer's CR LF is an empty answer",
     false, {Bytes(0, "ab\r"), Bytes(1, "\n"), Bytes(2, "\n")}, {"0:answer=ab", "2:answer="}, "> "},
    {"a lone ESC is given up on after 100 ms; its late tail is still the key",
     false, {Bytes(0, "ab\x1b"), Bytes(400, "[D"), Bytes(500, "X\r")},
     {"0:draw", "400:draw", "500:answer=aXb"}, "> "},
    {"a late tail is the key even after a second, when nothing came between",
     false, {Bytes(0, "ab\x1b"), Bytes(1200, "[D\r")}, {"0:draw", "1200:answer=ab"}, "> "},
    {"a tail after other keys is text",
     false, {Bytes(0, "ab\x1b"), Bytes(200, "c"), Bytes(300, "[D\r")}, {"0:draw", "200:draw", "300:answer=abc[D"},
     "> "},
    {"an arrow key in two pieces within 100 ms is the key",
     false, {Bytes(0, "ab\x1b["), Bytes(90, "D"), Bytes(95, "X")},
     {"0:draw", "90:draw", "95:draw"}, "> aXb"},
    {"Ctrl-Z while the probe's replies are due waits for them",
     true, {Stop(10), Bytes(200, kProbeAnswer)}, {"200:stop", "200:part"}, "> "},
    {"Ctrl-Z while replies are due that never come stops when they are overdue",
     true, {Bytes(0, "ab"), Stop(10)}, {"0:draw", "500:stop", "500:draw"}, "> ab"},
    {"Ctrl-Z with nothing due stops at once",
     false, {Bytes(0, "ab"), Stop(10)}, {"0:draw", "10:stop", "10:draw"}, "> ab"},
    {"a resize waits for the cursor's report, and draws when it comes",
     false, {Bytes(0, "ab"), Resize(100, 30), Bytes(150, "\x1b[2;5R")},
     {"0:draw", "100:ask", "150:draw"}, "> ab"},
    {"a resize whose report never comes is drawn after 300 ms",
     false, {Bytes(0, "ab"), Resize(100, 30)}, {"0:draw", "100:ask", "400:draw"}, "> ab"},
    {"keys typed while a resize's report is due are drawn with it",
     false, {Bytes(0, "ab"), Resize(100, 30), Bytes(120, "c"), Bytes(450, "d")},
     {"0:draw", "100:ask", "400:draw", "450:draw"}, "> abcd"},
    {"an answer ended while a resize's report is due is drawn at the new size",
     false, {Bytes(0, "ab"), Resize(100, 30), Bytes(120, "\r")}, {"0:draw", "100:ask", "120:answer=ab"},
     "> "},
    {"Ctrl-L while a resize's report is due draws at the new size at once, and the report tells no more",
     false, {Bytes(0, "ab"), Resize(100, 30), Bytes(120, "\x0c"), Bytes(150, "\x1b[1;5R")},
     {"0:draw", "100:ask", "120:draw"}, "> ab"},
    {"a look-alike key before the probe's replies is a key; the replies are not",
     true, {Bytes(0, "a\x1b[1;2R"), Bytes(20, kProbeAnswer), Bytes(30, "b\r")},
     {"0:draw", "20:part", "30:answer=ab"}, "> "},
    {"replies that come after their wait (a slow link) are still used: the answer drawn again",
     true, {Bytes(0, "a"), Bytes(700, kProbeAnswer), Bytes(710, "b\r")},
     {"0:draw", "700:part", "710:answer=ab"}, "> "},
    {"Ctrl-D on an empty answer ends the input",
     false, {Bytes(0, "\x04")}, {"0:end-of-input="}, "> "},
    {"a hang-up ends the answer as it is", false, {Bytes(0, "ab"), HangUp(5)},
     {"0:draw", "5:hang-up=ab"}, "> "},
};

TEST(SessionStep, DrivenByEventsAtMadeUpTimes) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Driver driver(c.probe);
    driver.Run(c.events);
    EXPECT_EQ(driver.trace(), c.trace);
    EXPECT_EQ(driver.CursorRow(), c.cursor_row);
  }
}

TEST(SessionStep, ReplyCutAcrossReadsIsWaitedForAsLongAsTheReply) {
  Driver driver(true);
  // The first report's rest comes 300 ms later: still the reply, never keys.
  driver.Run({Bytes(0, "a"), Bytes(10, "\x1b[1;"), Bytes(310, kProbeAnswer.substr(4)),
              Bytes(320, "b\r")});
  EXPECT_EQ(driver.trace(), (std::vector<std::string>{"0:draw", "310:part", "320:answer=ab"}));
}

TEST(SessionStep, AfterTheLastAnswerTakesTheRepliesAndDropsTheKeys) {
  SessionStep step(TerminalKeys{}, TerminalEnvironment{});
  const SessionStep::TimePoint start{};
  step.WidthsAsked(start);
  step.BeginAnswer(kPrompt, kSize);
  ASSERT_TRUE(step.Feed({.kind = Kind::kBytes, .bytes = "x\r"}, start).answer);
  EXPECT_EQ(step.RepliesDueUntil(start), start + AwaitedReplies::kReplyWait);
  // Keys typed after the answer, and the replies cut anywhere.
  const std::string after = "yz" + kProbeAnswer;
  step.TakeAfterLastAnswer(after.substr(0, 9), start + milliseconds(10));
  EXPECT_TRUE(step.RepliesDueUntil(start + milliseconds(10)));
  step.TakeAfterLastAnswer(after.substr(9), start + milliseconds(20));
  EXPECT_FALSE(step.RepliesDueUntil(start + milliseconds(20)));
  EXPECT_EQ(step.replies().widths().wide_pictograph, 1u);
}

}  // namespace
}  // namespace ccommit

namespace ccommit {
namespace {

// A terminal that answers what it is is drawn for as that terminal, not as
// the environment it inherited says: tmux started inside Emacs term.
TEST(SessionStep, TheTerminalsAnswerDecidesItsTraits) {
  const SessionStep::TimePoint start{};
  SessionStep step(TerminalKeys{}, TerminalEnvironment{.inside_emacs = "28.2,term:0.96"});
  step.WidthsAsked(start);
  step.BeginAnswer(kPrompt, kSize);
  EXPECT_TRUE(step.traits().rows_wrapped_apart);
  const std::string answer = "\x1bP>|tmux 3.3a\x1b\\\x1b[>84;0;0c";
  step.Feed({.kind = Kind::kBytes, .bytes = answer}, start + milliseconds(20));
  EXPECT_FALSE(step.traits().rows_wrapped_apart);
  EXPECT_EQ(step.answer().text(), "");  // nothing of the answers is text
}

}  // namespace
}  // namespace ccommit

namespace ccommit {
namespace {

// As libvterm with a width table of Unicode 13.0 draws: each grapheme
// cluster whole (❤️ in two columns, 👍🏽 in two), the pictographs of 14.0
// and later (🫠) in one.
testing_support::DrawnWidths DrawnAsVterm() {
  testing_support::DrawnWidths drawn;
  drawn.whole_clusters = true;
  drawn.code_point = [](char32_t cp) -> std::size_t {
    return cp >= 0x1FAE0 && cp <= 0x1FAFF ? 1 : CodePointWidth(cp);
  };
  return drawn;
}

constexpr int kReplyDelay = 10;  // ms from a write to its replies

// A run at a terminal that answers what is asked kReplyDelay after each
// write: the probe and the first prompt written in one write at 0, below
// two rows of earlier output; keys typed at the times given. Notes the time
// of each write that asks a part of the probe, and checks after every write that the screen shows the earlier
// rows and the prompt with the answer as typed so far, and nothing else.
class AnsweredRun {
 public:
  explicit AnsweredRun(std::size_t reply_limit)
      : terminal_(kSize.columns, kSize.rows, DrawnAsVterm(), reply_limit) {
    terminal_.Feed("L0\r\nL1\r\n");
    Write(0, WidthProbe::Request() + std::string(kPrompt));
    step_.WidthsAsked(At(0));
    step_.BeginAnswer(kPrompt, kSize);
    Feed(0, {.kind = Kind::kTime});
  }

  // Types each of `keys` at its time, and lets the time pass until `until`;
  // after the answer ended, the replies are taken as after the last answer.
  void Run(const std::vector<std::pair<int, std::string>>& keys, int until) {
    std::size_t next_key = 0;
    for (;;) {
      int at = until + 1;
      if (next_key < keys.size()) at = std::min(at, keys[next_key].first);
      if (!replies_.empty()) at = std::min(at, replies_.front().first);
      if (deadline_ && !answer_) at = std::min(at, Ms(*deadline_));
      if (at > until) return;
      if (next_key < keys.size() && keys[next_key].first == at) {
        Feed(at, {.kind = Kind::kBytes, .bytes = keys[next_key++].second});
      } else if (!replies_.empty() && replies_.front().first == at) {
        const std::string replies = std::move(replies_.front().second);
        replies_.pop_front();
        if (answer_) step_.TakeAfterLastAnswer(replies, At(at));
        else Feed(at, {.kind = Kind::kBytes, .bytes = replies});
      } else {
        Feed(at, {.kind = Kind::kTime});
      }
    }
  }

  const std::vector<int>& parts() const { return parts_; }
  const std::optional<std::string>& answer() const { return answer_; }
  SessionStep& step() { return step_; }
  const testing_support::VirtualTerminal& screen() const { return terminal_.screen(); }
  // What echo leaves of the prompt and `text`, and its cursor's column.
  static testing_support::VirtualTerminal Echo(std::string_view text) {
    testing_support::VirtualTerminal echo(kSize.columns, kSize.rows, DrawnAsVterm());
    echo.Feed(std::string(kPrompt) + std::string(text));
    return echo;
  }
  // The screen's text with the prompt and `answer` as echo leaves them.
  static std::string Shown(std::string_view answer) { return "L0\nL1\n" + Echo(answer).Text(); }
  static SessionStep::TimePoint At(int ms) { return SessionStep::TimePoint{} + milliseconds(ms); }

 private:
  static int Ms(SessionStep::TimePoint at) {
    return static_cast<int>(std::chrono::duration_cast<milliseconds>(at.time_since_epoch()).count());
  }

  void Feed(int at, const SessionEvent& event) {
    const SessionStep::Result result = step_.Feed(event, At(at));
    deadline_ = result.deadline;
    if (WritesAPart(result.write)) parts_.push_back(at);
    Write(at, result.write);
    if (result.answer) {
      answer_ = result.answer->text;
      return;
    }
    EXPECT_EQ(terminal_.screen().Text(), Shown(step_.answer().text())) << "at " << at;
  }

  void Write(int at, std::string_view bytes) {
    if (bytes.empty()) return;
    std::string replies = terminal_.Feed(bytes);
    if (!replies.empty()) replies_.emplace_back(at + kReplyDelay, std::move(replies));
  }

  testing_support::AnsweringTerminal terminal_;
  SessionStep step_{TerminalKeys{.end_of_file = 4}, TerminalEnvironment{}};
  std::deque<std::pair<int, std::string>> replies_;  // when each comes
  std::optional<SessionStep::TimePoint> deadline_;
  std::vector<int> parts_;
  std::optional<std::string> answer_;
};

// Typed before, while and after the parts of the probe are asked; then two
// steps left and an X, which lays out the answer's end by the widths.
const std::vector<std::pair<int, std::string>> kTyped = {
    {5, "a\u2764\uFE0Fb"}, {25, "\U0001F44D\U0001F3FDc\U0001FAE0d\u2764\uFE0Fe"},
    {900, "\x1b[D\x1b[DX"}};
constexpr std::string_view kTypedText =
    "a\u2764\uFE0Fb\U0001F44D\U0001F3FDc\U0001FAE0dX\u2764\uFE0Fe";
constexpr std::string_view kAfterCursor = "\u2764\uFE0Fe";

TEST(SessionStep, ATerminalThatAnswers64BytesAWriteEndsMeasuredAlike) {
  AnsweredRun everything(testing_support::AnsweringTerminal::kNoLimit);
  everything.Run(kTyped, 1000);
  AnsweredRun vterm(64);
  vterm.Run(kTyped, 1000);
  // The first prompt was drawn at once; each part once the replies before
  // it came.
  EXPECT_EQ(everything.parts(), (std::vector<int>{10, 20, 30}));
  EXPECT_EQ(vterm.parts(), everything.parts());
  EXPECT_NE(everything.step().replies().widths(), TerminalWidths{});
  EXPECT_EQ(vterm.step().replies().widths(), everything.step().replies().widths());
  EXPECT_EQ(vterm.step().answer().text(), kTypedText);
  // The cursor where echo puts it, before the last two graphemes.
  const testing_support::VirtualTerminal echo =
      AnsweredRun::Echo(kTypedText.substr(0, kTypedText.size() - kAfterCursor.size()));
  EXPECT_EQ(vterm.screen().cursor_row(), 2u);
  EXPECT_EQ(vterm.screen().cursor_column(), echo.cursor_column());
  vterm.Run({{1100, "\r"}}, 2000);
  EXPECT_EQ(vterm.answer(), std::string(kTypedText));
  EXPECT_EQ(vterm.screen().Text(), AnsweredRun::Shown(kTypedText));
  EXPECT_EQ(vterm.screen().cursor_row(), 3u);
  EXPECT_EQ(vterm.screen().cursor_column(), 0u);
}

TEST(SessionStep, APartOwedWhenTheLastAnswerEndsIsTakenAndNoMoreAreAsked) {
  AnsweredRun vterm(64);
  vterm.Run({{15, "ab\r"}}, 15);
  ASSERT_EQ(vterm.answer(), "ab");
  EXPECT_EQ(vterm.parts(), std::vector<int>{10});
  EXPECT_EQ(vterm.step().RepliesDueUntil(AnsweredRun::At(15)), AnsweredRun::At(510));
  vterm.Run({}, 2000);
  EXPECT_FALSE(vterm.step().RepliesDueUntil(AnsweredRun::At(20)));
  EXPECT_EQ(vterm.parts(), std::vector<int>{10});
  // The part's replies were taken, and what it measured is known.
  EXPECT_TRUE(vterm.step().replies().measured().joined);
  EXPECT_FALSE(vterm.step().replies().measured().added_pictograph[kPictographVersionCount - 1]);
}

}  // namespace
}  // namespace ccommit
