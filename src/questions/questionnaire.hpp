#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "base/output.hpp"
#include "questions/answer_reader.hpp"
#include "questions/commit_types.hpp"

namespace ccommit {

// The six questions of one run. Each prompts on the output, reads one answer
// through the shared reader, trims white space from both ends of it and
// writes one empty line after it. Required questions ask again until the
// answer is acceptable; optional ones give no value for an empty answer.
//
// A required question cannot be answered once a pipe or file on standard
// input is exhausted (or reading fails): it then returns an error instead of
// asking forever. On a terminal an end-of-input keystroke does not last, so
// there the question is simply asked again. A terminal that goes away loses
// the dialogue: every question then ends at once, the required ones with an
// error, and InputLost tells the caller that nothing may be committed.
class Questionnaire {
 public:
  Questionnaire(AnswerReader& answers, Output& out) : answers_(answers), out_(out) {}

  Expected<const CommitType*> InputType();
  Expected<std::string> InputScope();
  Expected<std::string> InputSubject();
  std::optional<std::string> InputBody();
  std::optional<std::string> InputBreakingChange();
  std::optional<std::string> InputCloses();

  // Whether the input was lost halfway: the answers are not all confirmed.
  bool InputLost() const { return lost_; }

  // Writes one line feed.
  void NewLine();

 private:
  struct Answer {
    std::string text;         // trimmed
    bool input_over = false;  // no further answer can come from the input
  };
  Answer Ask(std::string_view prompt);
  Expected<std::string> AskRequired(std::string_view prompt);
  std::optional<std::string> AskOptional(std::string_view prompt);

  AnswerReader& answers_;
  Output& out_;
  bool lost_ = false;
};

// The error of a required question left without an answer.
inline constexpr std::string_view kInputEndedText =
    "input ended before a required answer was given; nothing was committed";

}  // namespace ccommit
