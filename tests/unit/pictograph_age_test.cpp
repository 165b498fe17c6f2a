#include "text/pictograph_age.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "editor/terminal_widths.hpp"
#include "text/grapheme.hpp"
#include "text/utf8.hpp"

namespace ccommit {
namespace {

TEST(WidePictographAge, IsTheVersionThatAddedThePictograph) {
  struct Case {
    char32_t code_point;
    std::optional<UnicodeVersion> age;
  };
  const Case cases[] = {
      {0x1F600, UnicodeVersion{6, 1}},   // 😀
      {0x1F44D, UnicodeVersion{6, 0}},   // 👍
      {0x1F3FD, UnicodeVersion{8, 0}},   // 🏽, a skin tone
      {0x1F923, UnicodeVersion{9, 0}},   // 🤣
      {0x1F9A9, UnicodeVersion{12, 0}},  // 🦩
      {0x1F972, UnicodeVersion{13, 0}},  // 🥲
      {0x1FAE0, UnicodeVersion{14, 0}},  // 🫠
      {0x1FA77, UnicodeVersion{15, 0}},  // 🩷
      {0x231A, UnicodeVersion{1, 1}},    // ⌚, wide since emoji are
      // Not wide pictographs: a narrow one, a CJK ideograph, a letter, a
      // flag's half; and one not assigned yet.
      {0x2764, std::nullopt},
      {0x4E2D, std::nullopt},
      {0x0041, std::nullopt},
      {0x1F1E8, std::nullopt},
      {0x1FAFF, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << static_cast<unsigned long>(c.code_point));
    const std::optional<UnicodeVersion> age = WidePictographAge(c.code_point);
    ASSERT_EQ(age.has_value(), c.age.has_value());
    if (age) {
      EXPECT_EQ(age->major, c.age->major);
      EXPECT_EQ(age->minor, c.age->minor);
    }
  }
}

TEST(WidePictographWideSince, IsTheVersionThatMadeThePictographWide) {
  struct Case {
    char32_t code_point;
    std::optional<UnicodeVersion> wide_since;
  };
  const Case cases[] = {
      // CJK symbols, wide since they were added, long before emoji were.
      {0x3030, UnicodeVersion{1, 1}},   // 〰
      {0x303D, UnicodeVersion{3, 2}},   // 〽
      {0x3297, UnicodeVersion{1, 1}},   // ㊗
      {0x3299, UnicodeVersion{1, 1}},   // ㊙
      {0x1F202, UnicodeVersion{6, 0}},  // 🈂, a squared katakana
      // Emoji added before 9.0, which made them wide.
      {0x1F600, UnicodeVersion{9, 0}},  // 😀
      {0x231A, UnicodeVersion{9, 0}},   // ⌚
      {0x1F3FD, UnicodeVersion{9, 0}},  // 🏽
      {0x1F22F, UnicodeVersion{9, 0}},  // 🈯, a squared ideograph with emoji presentation
      // Added since: wide from the start.
      {0x1F923, UnicodeVersion{9, 0}},   // 🤣
      {0x1F260, UnicodeVersion{10, 0}},  // 🉠, a rounded symbol without emoji presentation
      {0x1F972, UnicodeVersion{13, 0}},  // 🥲
      {0x1FA77, UnicodeVersion{15, 0}},  // 🩷
      // Not wide pictographs.
      {0x2764, std::nullopt},
      {0x4E2D, std::nullopt},
      {0x1FAFF, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << static_cast<unsigned long>(c.code_point));
    EXPECT_EQ(WidePictographWideSince(c.code_point), c.wide_since);
    EXPECT_EQ(WidePictographAge(c.code_point).has_value(), c.wide_since.has_value());
  }
}

TEST(WidePictographAge, EveryVersionsSampleWasAddedInItsVersionAndIsWide) {
  const std::size_t first = kWidthSampleCount - kPictographVersionCount;
  for (std::size_t i = 0; i < kPictographVersionCount; ++i) {
    const std::string_view sample = kWidthSamples[first + i];
    const DecodedChar decoded = DecodeUtf8(sample);
    ASSERT_EQ(decoded.length, sample.size()) << i;
    EXPECT_EQ(CodePointWidth(decoded.code_point), 2u) << i;
    EXPECT_EQ(WidePictographAge(decoded.code_point), kPictographVersions[i]) << i;
  }
}

}  // namespace
}  // namespace ccommit
