#pragma once

#include <string>
#include <string_view>

// What the tool shows, written out once for every test that expects it.
namespace ccommit::testing_support {

// The catalogue list shown before the type question.
inline constexpr std::string_view kCatalogueList =
    "[1] feat:\t新的功能\n[2] fix:\t修补错误\n[3] docs:\t文档修改\n[4] style:\t格式变化\n"
    "[5] refactor:\t重构代码\n[6] perf:\t性能提高\n[7] test:\t测试用例\n[8] chore:\t构建变动\n";

// The six prompts, in the order of the questions, as the tool writes them.
inline constexpr char kTypePrompt[] = "选择或输入一个提交类型(必填): ";
inline constexpr char kScopePrompt[] = "说明本次提交的影响范围(必填): ";
inline constexpr char kSubjectPrompt[] = "对本次提交进行简短描述(必填): ";
inline constexpr char kBodyPrompt[] = "对本次提交进行完整描述(选填): ";
inline constexpr char kBreakingPrompt[] =
    "如果当前代码版本与上一版本不兼容, 对变动、变动的理由及迁移的方法进行描述(选填): ";
inline constexpr char kClosesPrompt[] = "如果本次提交针对某个issue, 列出关闭的issues(选填): ";

// What a dialogue whose every answer is accepted at once shows: the list,
// then each prompt with the empty line after its answer.
inline std::string AcceptedDialogueShown() {
  std::string shown(kCatalogueList);
  for (std::string_view prompt :
       {kTypePrompt, kScopePrompt, kSubjectPrompt, kBodyPrompt, kBreakingPrompt, kClosesPrompt})
    shown.append(prompt).append("\n");
  return shown;
}

// The usage listing of the tool invoked as `program`.
inline std::string UsageListingOf(std::string_view program) {
  return "Usage of " + std::string(program) +
         ":\n"
         "  -S\t对commit进行签名\n"
         "  -amend\n"
         "    \t覆盖上次提交信息\n"
         "  -author\n"
         "    \t关于本软件开发者\n";
}

}  // namespace ccommit::testing_support
