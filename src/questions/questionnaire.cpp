/*
 * Runs the dialogue that collects the parts of a commit message. Each question goes through Ask,
 * whose result pairs the trimmed text with a flag that ends the retry loops. Required questions
 * loop on that pair, while optional ones ask once. A lost input is remembered in lost_, so later
 * questions return without prompting.
 */
#include "questions/questionnaire.hpp"

#include <string>

#include "text/white_space.hpp"

namespace ccommit {
namespace {

constexpr std::string_view kTypePrompt = "选择或输入一个提交类型(必填): ";
constexpr std::string_view kScopePrompt = "说明本次提交的影响范围(必填): ";
constexpr std::string_view kSubjectPrompt = "对本次提交进行简短描述(必填): ";
constexpr std::string_view kBodyPrompt = "对本次提交进行完整描述(选填): ";
constexpr std::string_view kBreakingChangePrompt =
    "如果当前代码版本与上一版本不兼容, 对变动、变动的理由及迁移的方法进行描述(选填): ";
constexpr std::string_view kClosesPrompt = "如果本次提交针对某个issue, 列出关闭的issues(选填): ";

// The catalogue list shown before the type prompt, one "[%d] %s:\t%s" line
// per entry.
std::string CatalogueList() {
  std::string list;
  // Numbers shown are one above the index: entry 0 is listed as "[1]".
  for (std::size_t i = 0; i < CommitTypes.size(); ++i) {
    list.append("[").append(std::to_string(i + 1)).append("] ");
    list.append(CommitTypes[i].Name).append(":\t");
    list.append(CommitTypes[i].Description).append("\n");
  }
  return list;
}

}  // namespace

void Questionnaire::NewLine() { out_.Write("\n"); }

Questionnaire::Answer Questionnaire::Ask(std::string_view prompt) {
  // Empty text with input_over set is the pair that makes the required loops stop with an error.
  if (lost_) return {{}, true};
  out_.Write(prompt);
  AnswerReader::Answer answer = answers_.Read(prompt);
  NewLine();
  // Text read before the loss is dropped, so a half-typed answer is not taken as confirmed.
  if (answer.lost) {
    lost_ = true;
    return {{}, true};
  }
  TrimWhiteSpaceInPlace(answer.text);
  return {std::move(answer.text), answer.input_over};
}

Expected<const CommitType*> Questionnaire::InputType() {
  static const std::string list = CatalogueList();
  for (;;) {
    out_.Write(list);
    Answer answer = Ask(kTypePrompt);
    if (const CommitType* chosen = ChooseCommitType(answer.text)) return chosen;
    // Tested after the choice, so a valid last answer still counts when the input ends with it.
    if (answer.input_over && answer.text.empty()) return Error{std::string(kInputEndedText)};
  }
}

Expected<std::string> Questionnaire::AskRequired(std::string_view prompt) {
  for (;;) {
    Answer answer = Ask(prompt);
    if (!answer.text.empty()) return std::move(answer.text);
    if (answer.input_over) return Error{std::string(kInputEndedText)};
  }
}

std::optional<std::string> Questionnaire::AskOptional(std::string_view prompt) {
  Answer answer = Ask(prompt);
  // Lost input also ends here as no value; only InputLost tells it from a skipped question.
  if (answer.text.empty()) return std::nullopt;
  return std::move(answer.text);
}

Expected<std::string> Questionnaire::InputScope() { return AskRequired(kScopePrompt); }
Expected<std::string> Questionnaire::InputSubject() { return AskRequired(kSubjectPrompt); }
std::optional<std::string> Questionnaire::InputBody() { return AskOptional(kBodyPrompt); }
std::optional<std::string> Questionnaire::InputBreakingChange() {
  return AskOptional(kBreakingChangePrompt);
}
std::optional<std::string> Questionnaire::InputCloses() { return AskOptional(kClosesPrompt); }

}  // namespace ccommit
