#pragma once

namespace ccommit {

// Classes of code points whose width terminals disagree on, so that the
// line editor can lay them out as the terminal at hand draws them.

// East Asian "ambiguous" width: one column in most terminals, two in those
// set up for CJK text (the curly quotes, ellipsis, dash and middle dot that
// Chinese input methods type, Greek and Cyrillic letters, circled numbers,
// box drawing, many symbols).
bool IsAmbiguousWidth(char32_t c);

// An Extended_Pictographic code point: the base of an emoji.
bool IsPictograph(char32_t c);

// An emoji skin-tone modifier (U+1F3FB..U+1F3FF).
bool IsEmojiModifier(char32_t c);

// A regional indicator (U+1F1E6..U+1F1FF); two make a flag.
bool IsRegionalIndicator(char32_t c);

inline constexpr char32_t kZeroWidthJoiner = 0x200D;
inline constexpr char32_t kEmojiPresentationSelector = 0xFE0F;

}  // namespace ccommit
