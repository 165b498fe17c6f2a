#include "questions/commit_types.hpp"

#include <algorithm>

namespace ccommit {

const std::array<CommitType, 8> CommitTypes = {{
    {"feat", "新的功能"},
    {"fix", "修补错误"},
    {"docs", "文档修改"},
    {"style", "格式变化"},
    {"refactor", "重构代码"},
    {"perf", "性能提高"},
    {"test", "测试用例"},
    {"chore", "构建变动"},
}};

// ChosenPosition judges one significant digit.
static_assert(std::tuple_size_v<decltype(CommitTypes)> <= 9,
              "a catalogue position is one digit");

namespace {

// The position a decimal answer names, or 0 when it names none. Numbers of
// any length are judged without converting them, so none can overflow.
std::size_t ChosenPosition(std::string_view answer) {
  bool negative = false;
  if (!answer.empty() && (answer[0] == '+' || answer[0] == '-')) {
    negative = answer[0] == '-';
    answer.remove_prefix(1);
  }
  if (answer.empty()) return 0;
  if (!std::all_of(answer.begin(), answer.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return 0;
  answer.remove_prefix(std::min(answer.find_first_not_of('0'), answer.size()));
  if (negative || answer.size() != 1) return 0;  // zero, negative or at least 10
  std::size_t position = static_cast<std::size_t>(answer[0] - '0');
  return position <= CommitTypes.size() ? position : 0;
}

}  // namespace

const CommitType* ChooseCommitType(std::string_view answer) {
  if (std::size_t position = ChosenPosition(answer)) return &CommitTypes[position - 1];
  for (const CommitType& type : CommitTypes)
    if (type.Name == answer) return &type;
  return nullptr;
}

}  // namespace ccommit
