#include "editor/awaited_replies.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <deque>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace ccommit {
namespace {

using std::chrono::milliseconds;

// What happens at a moment, in milliseconds from the start: a request
// written, or a whole escape sequence read (and whether it must be taken
// for a reply).
struct Step {
  enum Kind { kAskWidths, kAskPosition, kRead } kind;
  int at = 0;
  std::string_view bytes = {};
  bool reply = false;
};

Step AskWidths(int at) { return {Step::kAskWidths, at}; }
Step AskPosition(int at) { return {Step::kAskPosition, at}; }
Step Reply(int at, std::string_view bytes) { return {Step::kRead, at, bytes, true}; }
Step Key(int at, std::string_view bytes) { return {Step::kRead, at, bytes, false}; }

// This run's marks, and an earlier run's.
const ProbeMarks kMarks{17, 20};
const ProbeMarks kEarlierMarks{21, 18};

// Where a terminal's samples end, drawn from the first column: “ in 1
// column, ❤️ in 2, 😀 in 2, 👍🏽 in 4, 👨‍👩‍👧 in 6, a flag in 2, the
// pictographs of Unicode 9.0 to 12.0 in 2 and of 13.0 to 15.0 in 1.
constexpr std::size_t kSampleEnds[] = {2, 3, 3, 5, 7, 3, 3, 3, 3, 3, 2, 2, 2};
static_assert(std::size(kSampleEnds) == kWidthSampleCount);

std::string ReportOn(int row, std::size_t column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "R";
}

// A terminal's whole answer to the probe's first write with `marks` on
// `row`: the start mark, the first samples, the end mark; then the fence.
std::vector<std::string> ProbeAnswer(const ProbeMarks& marks, int row) {
  std::vector<std::string> answer{ReportOn(row, marks.start)};
  for (std::size_t i = 0; i < WidthProbe::kFirstSamples; ++i)
    answer.push_back(ReportOn(row, kSampleEnds[i]));
  answer.push_back(ReportOn(row, marks.end));
  answer.push_back("\x1b[?62;22c");
  return answer;
}
const std::vector<std::string> kProbeAnswerText = ProbeAnswer(kMarks, 5);
const std::vector<std::string_view> kProbeAnswer(kProbeAnswerText.begin(), kProbeAnswerText.end());
// The position reports, and the fence's.
constexpr std::size_t kReports = 2 + WidthProbe::kFirstSamples;
constexpr std::size_t kFence = kReports;
// What the first write's answer tells: ❤️ in 2.
const TerminalWidths kProbeWidths = [] {
  TerminalWidths widths;
  widths.selected_emoji = 2;
  return widths;
}();
// And what the parts' answers tell too.
const TerminalWidths kAllWidths = [] {
  TerminalWidths widths = kProbeWidths;
  widths.joined = {false, 0};
  for (std::size_t i = 4; i < kPictographVersionCount; ++i) widths.added_pictograph[i] = 1;
  return widths;
}();

std::vector<Step> ProbeAnswerAt(int at) {
  std::vector<Step> steps;
  for (std::string_view reply : kProbeAnswer) steps.push_back(Reply(at, reply));
  return steps;
}

// An earlier run's answer on `row`, every reply taken but none used; on
// row 1 its samples' reports read like modified F3 keys, and stay keys.
std::vector<Step> EarlierAnswerAt(int at, int row) {
  static std::deque<std::vector<std::string>> kept;  // outlives the steps
  kept.push_back(ProbeAnswer(kEarlierMarks, row));
  std::vector<Step> steps;
  for (std::size_t i = 0; i < kept.back().size(); ++i) {
    const std::string_view reply = kept.back()[i];
    const bool sample = i >= 1 && i <= WidthProbe::kFirstSamples;
    steps.push_back(row == 1 && sample ? Key(at, reply) : Reply(at, reply));
  }
  return steps;
}

// This run's answer with the replies at `positions` left out, or with
// `extra` put in before the reply at `position`.
std::vector<Step> AnswerWithout(int at, std::vector<std::size_t> positions) {
  std::vector<Step> steps;
  for (std::size_t i = 0; i < kProbeAnswer.size(); ++i)
    if (std::find(positions.begin(), positions.end(), i) == positions.end())
      steps.push_back(Reply(at, kProbeAnswer[i]));
  return steps;
}
std::vector<Step> AnswerWith(int at, std::size_t position, std::string_view extra) {
  std::vector<Step> steps = ProbeAnswerAt(at);
  steps.insert(steps.begin() + static_cast<std::ptrdiff_t>(position), Reply(at, extra));
  return steps;
}

// The position reports alone, as from a terminal that never answers the
// other requests.
std::vector<Step> PositionsAt(int at) {
  std::vector<Step> steps = ProbeAnswerAt(at);
  steps.resize(kReports);
  return steps;
}

struct Case {
  const char* name;
  std::vector<Step> steps;
  bool widths_measured;                 // the widths end as the probe's answer tells
  std::optional<ScreenPoint> position;  // the last position given
  int due_until;                        // replies are due until then (-1: none at the end)
};

std::vector<Step> Join(std::vector<std::vector<Step>> parts) {
  std::vector<Step> steps;
  for (auto& part : parts) steps.insert(steps.end(), part.begin(), part.end());
  return steps;
}

const std::string_view kShiftF3 = "\x1b[1;2R";

const Case kCases[] = {
    {"in order", Join({{AskWidths(0)}, ProbeAnswerAt(20)}), true, std::nullopt, -1},
    {"never answered", {AskWidths(0)}, false, std::nullopt, 500},
    {"answered after the wait (a slow link): this run's replies are still used",
     Join({{AskWidths(0)}, ProbeAnswerAt(700)}), true, std::nullopt, -1},
    {"answered a second late", Join({{AskWidths(0)}, ProbeAnswerAt(1200)}), true, std::nullopt,
     -1},
    {"an earlier run's answer after the wait is taken, not used",
     Join({{AskWidths(0)}, EarlierAnswerAt(700, 5)}), false, std::nullopt, -1},
    {"after the wait a look-alike key is a key",
     Join({{AskWidths(0), Key(600, kShiftF3)}, ProbeAnswerAt(700)}), true, std::nullopt, -1},
    {"after the wait a resize's report owed is the resize's",
     Join({{AskWidths(0), AskPosition(600), Reply(700, "\x1b[7;9R")}, ProbeAnswerAt(750)}), true,
     ScreenPoint{6, 8}, -1},
    {"look-alike keys before the replies shift nothing",
     Join({{AskWidths(0), Key(5, kShiftF3), Key(6, "\x1b[1;8R")}, ProbeAnswerAt(20)}), true,
     std::nullopt, -1},
    {"positions but no fence: measured, due until the wait ends",
     Join({{AskWidths(0)}, PositionsAt(20)}), true, std::nullopt, 500},
    {"positions but no fence, then a key like a report: a key",
     Join({{AskWidths(0)}, PositionsAt(20), {Key(30, kShiftF3)}}), true, std::nullopt, 500},
    {"doubled: the second answer is keys",
     Join({{AskWidths(0)}, ProbeAnswerAt(20),
           {Key(21, kProbeAnswer[0]), Key(21, kProbeAnswer[1]), Key(21, kProbeAnswer[kFence])}}),
     true, std::nullopt, -1},
    {"a resize's report after the probe's", Join({{AskWidths(0), AskPosition(10)},
                                                  ProbeAnswerAt(20), {Reply(20, "\x1b[7;9R")}}),
     true, ScreenPoint{6, 8}, -1},
    {"two resizes: the second one's report tells",
     {AskPosition(0), AskPosition(5), Reply(20, "\x1b[3;1R"), Reply(21, "\x1b[4;2R")}, false,
     ScreenPoint{3, 1}, -1},
    {"a report lost (the tool was stopped) holds up no later one",
     {AskPosition(0), AskPosition(700), Reply(720, "\x1b[4;2R")}, false, ScreenPoint{3, 1}, -1},
    {"a look-alike key with nothing asked", {Key(0, kShiftF3)}, false, std::nullopt, -1},
    {"a sample's report missing: every width keeps its default, the fence ends no wait",
     Join({{AskWidths(0)}, AnswerWithout(20, {3})}), false, std::nullopt, 500},
    {"the start mark's report missing", Join({{AskWidths(0)}, AnswerWithout(20, {0})}), false,
     std::nullopt, 500},
    {"the end mark's report missing", Join({{AskWidths(0)}, AnswerWithout(20, {kReports - 1})}),
     false, std::nullopt, 500},
    {"a sample's report doubled: every width keeps its default",
     Join({{AskWidths(0)}, AnswerWith(20, 3, kProbeAnswer[3])}), false, std::nullopt, 500},
    {"a report of another row among the samples' is taken, not used",
     Join({{AskWidths(0)}, AnswerWith(20, 3, "\x1b[9;3R")}), true, std::nullopt, -1},
    {"the fence before the samples' reports",
     Join({{AskWidths(0), Reply(20, kProbeAnswer[0]), Reply(20, kProbeAnswer[kFence])},
           AnswerWithout(20, {0, kFence})}),
     false, std::nullopt, 500},
    {"an earlier run's whole answer, then this run's",
     Join({{AskWidths(0)}, EarlierAnswerAt(10, 5), ProbeAnswerAt(20)}), true, std::nullopt, -1},
    {"an earlier run's whole answer on another row, then this run's",
     Join({{AskWidths(0)}, EarlierAnswerAt(10, 4), ProbeAnswerAt(20)}), true, std::nullopt, -1},
    {"an earlier run's whole answer on the top row, then this run's",
     Join({{AskWidths(0)}, EarlierAnswerAt(10, 1), ProbeAnswerAt(20)}), true, std::nullopt, -1},
    {"an earlier run's answer alone: its fence ends no wait",
     Join({{AskWidths(0)}, EarlierAnswerAt(10, 5)}), false, std::nullopt, 500},
    {"the end of an earlier run's answer, then this run's",
     Join({{AskWidths(0), Reply(10, "\x1b[5;3R"), Reply(10, "\x1b[5;18R"),
            Reply(10, "\x1b[?62;22c")},
           ProbeAnswerAt(20)}),
     true, std::nullopt, -1},
    {"an earlier run's end mark at this run's start column",
     Join({{AskWidths(0), Reply(10, "\x1b[4;17R"), Reply(10, "\x1b[?62;22c")},
           ProbeAnswerAt(20)}),
     true, std::nullopt, -1},
    {"not replies at all",
     {AskWidths(0), Key(1, "\x1b[A"), Key(2, "\x1b[?1;2x"), Key(3, "\x1b[5;1H")}, false,
     std::nullopt, 500},
};

TEST(AwaitedReplies, TellsRepliesFromKeysByWhatWasAskedAndWhen) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const AwaitedReplies::TimePoint start{};
    AwaitedReplies replies;
    std::optional<ScreenPoint> position;
    for (const Step& step : c.steps) {
      const AwaitedReplies::TimePoint at = start + milliseconds(step.at);
      switch (step.kind) {
        case Step::kAskWidths: replies.AskWidths(at, kMarks); break;
        case Step::kAskPosition: replies.AskPosition(at); break;
        case Step::kRead: {
          const AwaitedReplies::Taken taken = replies.Take(step.bytes, at);
          EXPECT_EQ(taken.reply, step.reply) << testing::PrintToString(std::string(step.bytes));
          if (taken.position) position = taken.position;
          break;
        }
      }
    }
    EXPECT_EQ(replies.widths(), c.widths_measured ? kProbeWidths : TerminalWidths{});
    EXPECT_EQ(position.has_value(), c.position.has_value());
    if (position && c.position) {
      EXPECT_EQ(position->row, c.position->row);
      EXPECT_EQ(position->column, c.position->column);
    }
    const int last = c.steps.back().at;
    if (c.due_until < 0) {
      EXPECT_FALSE(replies.Due(start + milliseconds(last)));
    } else {
      EXPECT_TRUE(replies.Due(start + milliseconds(c.due_until - 1)));
      EXPECT_FALSE(replies.Due(start + milliseconds(c.due_until)));
      EXPECT_EQ(replies.Deadline(), start + milliseconds(c.due_until));
    }
  }
}

TEST(AwaitedReplies, WidthsAreKnownAsSoonAsTheLastSampleIsMeasured) {
  AwaitedReplies replies;
  const AwaitedReplies::TimePoint start{};
  replies.AskWidths(start, kMarks);
  for (std::size_t i = 0; i + 1 < kReports; ++i)
    EXPECT_FALSE(replies.Take(kProbeAnswer[i], start).widths_changed);
  EXPECT_TRUE(replies.Take(kProbeAnswer[kReports - 1], start).widths_changed);
  EXPECT_FALSE(replies.Take(kProbeAnswer[kFence], start).widths_changed);
  EXPECT_EQ(replies.widths(), kProbeWidths);
  EXPECT_EQ(replies.measured().with_modifier, 4u);
  EXPECT_TRUE(replies.unexplained().empty());
}

TEST(AwaitedReplies, ACutSequenceMayBeAReplyOnlyWhileOneIsDue) {
  AwaitedReplies replies;
  const AwaitedReplies::TimePoint start{};
  EXPECT_FALSE(replies.MayBeReply("\x1b[?6", start));  // nothing asked
  replies.AskWidths(start, kMarks);
  for (std::string_view partial : {"\x1b", "\x1b[", "\x1b[?6", "\x1b[?62;2", "\x1b[5;1", "\x1b[?2027;0$"})
    EXPECT_TRUE(replies.MayBeReply(partial, start + milliseconds(100))) << partial.substr(1);
  for (std::string_view partial : {"\x1bO", "\x1b[1;2\x1b", "\x1b[ ", "\x1b]0;"})
    EXPECT_FALSE(replies.MayBeReply(partial, start + milliseconds(100))) << partial.substr(1);
  EXPECT_FALSE(replies.MayBeReply("\x1b[?6", start + milliseconds(500)));
}

TEST(AwaitedReplies, ATerminalThatDoesNotReportPositionsIsNotAskedAfterAResize) {
  AwaitedReplies replies;
  const AwaitedReplies::TimePoint start{};
  EXPECT_TRUE(replies.AsksPosition());  // not known yet
  replies.AskWidths(start, kMarks);
  replies.Take("\x1b[?1;2c", start);
  EXPECT_FALSE(replies.AsksPosition());
  EXPECT_FALSE(replies.Due(start));
}

// The answer to part `part` of the probe on row 5, as kSampleEnds measure
// the samples: their reports, for the last part what the terminal is (here
// tmux), and the part's end mark.
std::vector<std::string> PartAnswer(std::size_t part) {
  std::vector<std::string> answer;
  const std::size_t first = WidthProbe::kFirstSamples + part * ProbeParts::kSamplesPerPart;
  for (std::size_t i = first; i < std::min(first + ProbeParts::kSamplesPerPart, kWidthSampleCount);
       ++i)
    answer.push_back(ReportOn(5, kSampleEnds[i]));
  if (part == ProbeParts::kSampleParts) {
    answer.emplace_back("\x1b[?2027;1$y");
    answer.emplace_back("\x1bP>|tmux 3.3a\x1b\\");
    answer.emplace_back("\x1b[>84;0;0c");
  }
  answer.push_back(ReportOn(5, ProbeParts::EndMark(part)));
  return answer;
}

// Asks the probe at 0, takes its first write's answer at 20, and asks each
// part as soon as it is due, 10 ms apart, taking what `answer` gives for it.
struct PartsRun {
  AwaitedReplies replies;
  std::vector<std::size_t> asked;
  explicit PartsRun(const std::function<std::vector<std::string>(std::size_t)>& answer) {
    const AwaitedReplies::TimePoint start{};
    replies.AskWidths(start, kMarks);
    EXPECT_FALSE(replies.PartDue(start));
    for (std::string_view reply : kProbeAnswer)
      EXPECT_TRUE(replies.Take(reply, start + milliseconds(20)).reply);
    int at = 20;
    while (const std::optional<std::size_t> part = replies.PartDue(start + milliseconds(at))) {
      asked.push_back(*part);
      replies.AskPart(start + milliseconds(at));
      EXPECT_TRUE(replies.Due(start + milliseconds(at)));
      EXPECT_FALSE(replies.PartDue(start + milliseconds(at)));  // one at a time
      for (const std::string& reply : answer(*part))
        EXPECT_TRUE(replies.Take(reply, start + milliseconds(at + 5)).reply) << *part;
      at += 10;
    }
    EXPECT_FALSE(replies.Due(start + milliseconds(at)));
  }
};

// The first write's replies fit in what libvterm keeps, the others are
// asked a part at a time, each once the one before ended: with no fence,
// as Emacs term answers none.
TEST(AwaitedReplies, TheRestIsAskedInPartsOnceTheFirstReportsAreIn) {
  PartsRun run(PartAnswer);
  EXPECT_EQ(run.asked, (std::vector<std::size_t>{0, 1, 2}));
  TerminalWidths widths = kAllWidths;
  widths.flag = {true, 2};  // a terminal that keeps clusters together
  EXPECT_EQ(run.replies.widths(), widths);
  EXPECT_EQ(run.replies.answers(), (TerminalAnswers{"tmux 3.3a", 84}));
}

TEST(AwaitedReplies, APartAnsweredAmissStopsTheAskingAndKeepsOnlyWholeParts) {
  const struct {
    const char* name;
    std::function<std::vector<std::string>(std::vector<std::string>)> amiss;
  } kAmiss[] = {
      {"a report short", [](auto answer) { answer.erase(answer.begin()); return answer; }},
      {"a report doubled",
       [](auto answer) {
         const std::string first = answer[0];
         answer.insert(answer.begin(), first);
         return answer;
       }},
      {"a report of another row", [](auto answer) { answer[2] = "\x1b[6;3R"; return answer; }},
  };
  for (const auto& c : kAmiss) {
    SCOPED_TRACE(c.name);
    PartsRun run([&](std::size_t part) {
      return part == 1 ? c.amiss(PartAnswer(part)) : PartAnswer(part);
    });
    EXPECT_EQ(run.asked, (std::vector<std::size_t>{0, 1}));
    // The first part's samples measured, the rest at their defaults.
    EXPECT_EQ(run.replies.measured().joined, 6u);
    EXPECT_FALSE(run.replies.measured().added_pictograph[kPictographVersionCount - 1]);
    EXPECT_EQ(run.replies.widths().joined, kAllWidths.joined);
    EXPECT_EQ(run.replies.widths().added_pictograph[kPictographVersionCount - 1], 2u);
  }
}

TEST(AwaitedReplies, MeasuresNoWayOfDrawingExplainsAreKeptToBeTold) {
  // As Vim's terminal: a joiner shown as "<200d>" (👨‍👩‍👧 in 18), and a flag
  // in 3.
  PartsRun run([](std::size_t part) {
    std::vector<std::string> answer = PartAnswer(part);
    if (part == 0) {
      answer[0] = ReportOn(5, 19);
      answer[1] = ReportOn(5, 4);
    }
    return answer;
  });
  EXPECT_EQ(run.replies.widths().joined, (TerminalWidths::Sequence{false, 6}));
  EXPECT_EQ(run.replies.widths().flag, (TerminalWidths::Sequence{true, 2}));
  EXPECT_EQ(run.replies.measured().flag, 3u);
  EXPECT_EQ(run.replies.unexplained(), (std::vector<UnexplainedMeasure>{{kWidthSamples[5], 3}}));
}

TEST(AwaitedReplies, PartsAreAskedOnlyOnceTheFirstReportsAreInAndNoPositionIsOwed) {
  const AwaitedReplies::TimePoint start{};
  AwaitedReplies silent;  // no reply at all
  silent.AskWidths(start, kMarks);
  EXPECT_FALSE(silent.PartDue(start + milliseconds(600)));
  EXPECT_FALSE(silent.PartsFrom(start + milliseconds(600)));
  AwaitedReplies late;  // the first reports, late: the parts follow them
  late.AskWidths(start, kMarks);
  for (const Step& step : PositionsAt(0)) late.Take(step.bytes, start + milliseconds(900));
  EXPECT_EQ(late.PartDue(start + milliseconds(900)), 0u);
  AwaitedReplies cut;  // the end mark lost
  cut.AskWidths(start, kMarks);
  for (const Step& step : AnswerWithout(20, {kReports - 1})) cut.Take(step.bytes, start);
  EXPECT_FALSE(cut.PartDue(start + milliseconds(600)));
  AwaitedReplies resized;
  resized.AskWidths(start, kMarks);
  resized.AskPosition(start + milliseconds(10));
  for (std::string_view reply : kProbeAnswer) resized.Take(reply, start + milliseconds(20));
  EXPECT_FALSE(resized.PartDue(start + milliseconds(20)));
  // Looked at again when the report's wait ends, unless it comes before.
  EXPECT_EQ(resized.PartsFrom(start + milliseconds(20)), start + milliseconds(510));
  EXPECT_EQ(resized.PartDue(start + milliseconds(510)), 0u);
  EXPECT_TRUE(resized.Take("\x1b[7;9R", start + milliseconds(30)).position);
  EXPECT_EQ(resized.PartDue(start + milliseconds(30)), 0u);
}

}  // namespace
}  // namespace ccommit
