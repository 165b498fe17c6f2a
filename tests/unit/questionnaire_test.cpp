/*
 * Drives a Questionnaire over temporary files in place of standard input and output, and compares
 * both its answers and the exact text it shows. The fixture chains the objects: Output writes to
 * one file, InputReader reads the other, AnswerReader takes lines from the reader, and
 * Questionnaire asks through it. Start must come first in a test, as it builds all of them.
 * Required questions are asked again until they get an answer or the input ends, while optional
 * ones give an absent value. ChooseCommitType is also tested alone, without the fixture.
 */
#include "questions/questionnaire.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "base/fd_io.hpp"
#include "support/expected_texts.hpp"
#include "support/temp_dir.hpp"

namespace ccommit {
namespace {

using testing_support::kBodyPrompt;
using testing_support::kBreakingPrompt;
using testing_support::kClosesPrompt;
using testing_support::kScopePrompt;
using testing_support::kSubjectPrompt;
using testing_support::kTypePrompt;
constexpr std::string_view kList = testing_support::kCatalogueList;

// Standard input from a file holding `input`; standard output into a file.
class QuestionnaireTest : public testing::Test {
 protected:
  // Each object is built on the ones before it, so the order matters. A failed ASSERT here leaves
  // only this function, not the test that called it.
  void Start(std::string_view input, bool terminal = false) {
    in_file_ = std::tmpfile();
    out_file_ = std::tmpfile();
    ASSERT_TRUE(in_file_ && out_file_);
    // Written through the descriptor, which leaves the file offset at the end; without the rewind
    // that follows, the reader would meet the end of input at once.
    ASSERT_TRUE(WriteAll(fileno(in_file_), input).ok());
    ::lseek(fileno(in_file_), 0, SEEK_SET);
    out_.emplace(fileno(out_file_));
    reader_.emplace(fileno(in_file_), *out_);
    answers_ = ReadLinesFrom(*reader_, terminal);
    questions_.emplace(*answers_, *out_);
  }
  // Takes the objects down in reverse order of building, and before the files close, so that text
  // still buffered in Output goes to an open descriptor. The null checks cover a Start that failed
  // early.
  void TearDown() override {
    questions_.reset();
    answers_.reset();
    reader_.reset();
    out_.reset();
    if (in_file_) std::fclose(in_file_);
    if (out_file_) std::fclose(out_file_);
  }
  Questionnaire& Questions() { return *questions_; }
  // Flushes first, as shown text may still sit in the buffer. Reading to the end leaves the shared
  // offset there, so later output would be appended.
  std::string Shown() {
    out_->Flush();
    std::string shown;
    ::lseek(fileno(out_file_), 0, SEEK_SET);
    EXPECT_EQ(testing_support::ReadToEnd(fileno(out_file_), shown), 0);
    return shown;
  }
  // The rest of the input, read past the reader's buffer: what a later
  // question would still get.
  std::string Unread() {
    // Each line's text keeps its line feed, so plain joining restores the input; the first line
    // ended by anything else is the last.
    std::string rest;
    while (true) {
      InputReader::Line line = reader_->ReadLine();
      rest += line.text;
      if (line.end != InputReader::LineEnd::kNewLine) return rest;
    }
  }

  std::FILE* in_file_ = nullptr;
  std::FILE* out_file_ = nullptr;
  std::optional<Output> out_;
  std::optional<InputReader> reader_;
  std::unique_ptr<AnswerReader> answers_;
  std::optional<Questionnaire> questions_;
};

TEST_F(QuestionnaireTest, PipedDialogueAnswersAllSixQuestionsInOrder) {
  // One line for each question: the three empty ones answer the optional questions, and the
  // seventh line must stay unread.
  Start("3\nui\nfix typo\n\n\n\nleft over\n");
  Expected<const CommitType*> type = Questions().InputType();
  ASSERT_TRUE(type.ok());
  // Compares addresses: the answer points into the CommitTypes table itself, and position 3 is
  // index 2.
  EXPECT_EQ(*type, &CommitTypes[2]);
  EXPECT_EQ(*Questions().InputScope(), "ui");
  EXPECT_EQ(*Questions().InputSubject(), "fix typo");
  EXPECT_FALSE(Questions().InputBody().has_value());
  EXPECT_FALSE(Questions().InputBreakingChange().has_value());
  EXPECT_FALSE(Questions().InputCloses().has_value());
  EXPECT_EQ(Shown(), testing_support::AcceptedDialogueShown());
  EXPECT_EQ(Unread(), "left over\n");
}

struct TypeAnswerCase {
  std::string answer;
  int chosen;  // position from 1, or 0 when the answer chooses nothing
};

class ChooseCommitTypeTest : public testing::TestWithParam<TypeAnswerCase> {};

TEST_P(ChooseCommitTypeTest, ChoosesByPositionOrExactName) {
  const TypeAnswerCase& c = GetParam();
  const CommitType* chosen = ChooseCommitType(c.answer);
  if (c.chosen == 0) {
    // The streamed part is evaluated only when the check fails, that is when `chosen` is not null.
    EXPECT_EQ(chosen, nullptr) << chosen->Name;
  } else {
    EXPECT_EQ(chosen, &CommitTypes[c.chosen - 1]);
  }
}

// The two longest numbers are 2^64 + 3 and 2^32 + 3, which would choose 3 if the value wrapped
// round. A thousand zeros before 7 must not count as too large, and "33" and "10" must not be
// judged by their first digit.
INSTANTIATE_TEST_SUITE_P(
    Answers, ChooseCommitTypeTest,
    testing::Values(TypeAnswerCase{"3", 3}, TypeAnswerCase{"+3", 3}, TypeAnswerCase{"003", 3},
                    TypeAnswerCase{"1", 1}, TypeAnswerCase{"8", 8}, TypeAnswerCase{"+0008", 8},
                    TypeAnswerCase{"feat", 1}, TypeAnswerCase{"chore", 8},
                    TypeAnswerCase{"refactor", 5}, TypeAnswerCase{"0", 0}, TypeAnswerCase{"-3", 0},
                    TypeAnswerCase{"-0", 0}, TypeAnswerCase{"9", 0}, TypeAnswerCase{"33", 0},
                    TypeAnswerCase{"10", 0}, TypeAnswerCase{"3.0", 0}, TypeAnswerCase{"0x3", 0},
                    TypeAnswerCase{"\xEF\xBC\x93", 0},  // full-width digit three
                    TypeAnswerCase{"3 3", 0}, TypeAnswerCase{"", 0}, TypeAnswerCase{"+", 0},
                    TypeAnswerCase{"+-3", 0}, TypeAnswerCase{"Feat", 0}, TypeAnswerCase{"FEAT", 0},
                    TypeAnswerCase{"feat:", 0}, TypeAnswerCase{"fea", 0},
                    TypeAnswerCase{std::string("feat\0", 5), 0},
                    TypeAnswerCase{"新的功能", 0},
                    TypeAnswerCase{std::string(1000, '0') + "7", 7},
                    TypeAnswerCase{"18446744073709551619", 0},
                    TypeAnswerCase{"4294967299", 0}));

TEST_F(QuestionnaireTest, TypeAnswerIsTrimmedBeforeItIsJudged) {
  // U+3000, the bytes E3 80 80, is trimmed like a blank. The literal is split before "feat"
  // because the hex escape would otherwise take in the letters f, e and a.
  Start(" \t3\xE3\x80\x80\r\n\xE3\x80\x80" "feat \n");
  EXPECT_EQ(*Questions().InputType(), &CommitTypes[2]);
  EXPECT_EQ(*Questions().InputType(), &CommitTypes[0]);
}

TEST_F(QuestionnaireTest, RejectedTypeBringsTheListAndPromptAgain) {
  Start("0\nFeat\n2\n");
  EXPECT_EQ(*Questions().InputType(), &CommitTypes[1]);
  // The line feed after the prompt is part of the output, as input from a file echoes nothing.
  std::string once = std::string(kList) + std::string(kTypePrompt) + "\n";
  EXPECT_EQ(Shown(), once + once + once);
}

TEST_F(QuestionnaireTest, BlankRequiredTextBringsOnlyItsPromptAgain) {
  // Two blank answers and a good one make three prompts. Only the ends are trimmed: the two inner
  // spaces stay.
  Start(" \t\n\xE3\x80\x80\ntwo  words \r\n");
  EXPECT_EQ(*Questions().InputScope(), "two  words");
  std::string once = std::string(kScopePrompt) + "\n";
  EXPECT_EQ(Shown(), once + once + once);
}

TEST_F(QuestionnaireTest, BlankOptionalTextIsAbsent) {
  Start(" \t\xE3\x80\x80\n\n");
  EXPECT_FALSE(Questions().InputBody().has_value());
  EXPECT_FALSE(Questions().InputCloses().has_value());
}

TEST_F(QuestionnaireTest, LastLineWithoutLineFeedIsACompleteAnswer) {
  Start("docs\nreadme\ndescribe it");
  EXPECT_EQ(*Questions().InputType(), &CommitTypes[2]);
  EXPECT_EQ(*Questions().InputScope(), "readme");
  EXPECT_EQ(*Questions().InputSubject(), "describe it");
  EXPECT_FALSE(Questions().InputBody().has_value());  // input is over: absent at once
}

TEST_F(QuestionnaireTest, AnswersKeepPercentSignsAndNulBytes) {
  // The explicit lengths carry the text past its NUL, where the constructor would otherwise stop:
  // 11 bytes with the line feed, 10 without.
  Start(std::string("100%s %d\0x\n", 11));
  EXPECT_EQ(*Questions().InputBody(), std::string("100%s %d\0x", 10));
}

struct ExhaustedCase {
  const char* label;
  std::string input;
  int question;  // 0 type, 1 scope, 2 subject
  std::string shown;
};

// WithParamInterface adds only the parameter, since the fixture already derives from
// testing::Test.
class ExhaustedInputTest : public QuestionnaireTest,
                           public testing::WithParamInterface<ExhaustedCase> {};

TEST_P(ExhaustedInputTest, RequiredQuestionEndsTheRunInsteadOfLooping) {
  const ExhaustedCase& c = GetParam();
  Start(c.input);
  std::optional<Error> error;
  if (c.question == 0) {
    Expected<const CommitType*> type = Questions().InputType();
    ASSERT_FALSE(type.ok());
    error = type.error();
  } else {
    Expected<std::string> text =
        c.question == 1 ? Questions().InputScope() : Questions().InputSubject();
    ASSERT_FALSE(text.ok());
    error = text.error();
  }
  EXPECT_EQ(error->text, kInputEndedText);
  EXPECT_EQ(Shown(), c.shown);
}

// The prompts count the end of input as one more try. "nope" is judged although no line feed ends
// it, and the next read finds nothing: two showings. "\n \n" gives two blank lines and then the
// end: three.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExhaustedInputTest,
    testing::Values(
        ExhaustedCase{"type_no_input", "", 0, std::string(kList) + std::string(kTypePrompt) + "\n"},
        ExhaustedCase{"type_rejected_last_line", "nope", 0,
                      std::string(kList) + std::string(kTypePrompt) + "\n" + std::string(kList) +
                          std::string(kTypePrompt) + "\n"},
        ExhaustedCase{"scope_blank_lines", "\n \n", 1,
                      std::string(kScopePrompt) + "\n" + std::string(kScopePrompt) + "\n" +
                          std::string(kScopePrompt) + "\n"},
        ExhaustedCase{"subject_no_input", "", 2, std::string(kSubjectPrompt) + "\n"}),
    [](const testing::TestParamInfo<ExhaustedCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace ccommit
