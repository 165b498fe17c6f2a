/*
 * Checks that GenerateCommit composes a commit message byte for byte: a header of type, scope and
 * subject, then the body, the breaking change and the closed issues, each only if present. Every
 * table row gives the parts and the whole text expected of them. A separate test pins the sizes of
 * the first three expected texts.
 */
#include "commit/generate_commit.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ccommit {
namespace {

struct ComposeCase {
  const char* label;
  int type;  // position from 1
  std::string scope;
  std::string subject;
  // An empty optional leaves out the whole block, with its heading and the blank line after it.
  std::optional<std::string> body;
  std::optional<std::string> breaking_change;
  std::optional<std::string> closes;
  std::string expected;
};

class GenerateCommitTest : public testing::TestWithParam<ComposeCase> {};

TEST_P(GenerateCommitTest, ComposesHeaderAndPresentBlocksInOrder) {
  const ComposeCase& c = GetParam();
  CommitParts parts;
  // Type points into CommitTypes, and the row counts from 1, so 1 picks element 0, feat. A row
  // must not use 0.
  parts.Type = &CommitTypes[c.type - 1];
  parts.Scope = c.scope;
  parts.Subject = c.subject;
  parts.Body = c.body;
  parts.BreakingChange = c.breaking_change;
  parts.Closes = c.closes;
  EXPECT_EQ(GenerateCommit(parts), c.expected);
}

// The header, body and breaking change each end in two newlines and the closing line in none. The
// strings with NUL bytes need explicit lengths, or they would end at the first NUL: 13 bytes of
// header, 2 newlines, 11 of "Closes fix " and the NUL make 27.
const ComposeCase kComposeCases[] = {
    {"all_parts", 1, "parser", "accept nested arrays", "Arrays may now hold arrays to any depth.",
     "the depth option is no longer read", "#12, #15",
     "feat(parser): accept nested arrays\n\nArrays may now hold arrays to any depth.\n\n"
     "BREAKING CHANGE: the depth option is no longer read\n\nCloses fix #12, #15"},
    {"required_only", 2, "ui", "correct the button label", std::nullopt, std::nullopt, std::nullopt,
     "fix(ui): correct the button label\n\n"},
    {"closes_only", 3, "readme", "describe the install steps", std::nullopt, std::nullopt, "#7",
     "docs(readme): describe the install steps\n\nCloses fix #7"},
    {"body_only", 4, "a", "b", "c", std::nullopt, std::nullopt, "style(a): b\n\nc\n\n"},
    {"breaking_only", 5, "a", "b", std::nullopt, "d", std::nullopt,
     "refactor(a): b\n\nBREAKING CHANGE: d\n\n"},
    {"percent_signs_verbatim", 6, "%s", "100%d %n %%", "%s%s%s", std::nullopt, "%x",
     "perf(%s): 100%d %n %%\n\n%s%s%s\n\nCloses fix %x"},
    {"chinese_verbatim", 7, "界面", "修正按钮文字，全角标点！", std::nullopt, "不兼容：旧配置", std::nullopt,
     "test(界面): 修正按钮文字，全角标点！\n\nBREAKING CHANGE: 不兼容：旧配置\n\n"},
    {"nul_bytes_survive", 8, std::string("a\0b", 3), "s", std::nullopt, std::nullopt,
     std::string("\0", 1), std::string("chore(a\0b): s\n\nCloses fix \0", 27)},
};

INSTANTIATE_TEST_SUITE_P(Cases, GenerateCommitTest, testing::ValuesIn(kComposeCases),
                         [](const testing::TestParamInfo<ComposeCase>& info) {
                           return std::string(info.param.label);
                         });

// Refers to rows by index, so the first three must keep their places.
TEST(GenerateCommitExamplesTest, WorkedExamplesHaveTheirByteCounts) {
  EXPECT_EQ(kComposeCases[0].expected.size(), 150u);
  EXPECT_EQ(kComposeCases[1].expected.size(), 35u);
  EXPECT_EQ(kComposeCases[2].expected.size(), 55u);
}

}  // namespace
}  // namespace ccommit
