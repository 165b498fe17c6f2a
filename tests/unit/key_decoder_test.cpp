/*
 * Checks how the bytes at the front of a terminal's input become one editing action and a count of
 * bytes used up. Two tables drive the same pattern: each row gives the input and whether more
 * bytes may follow, and a parameterized test compares the decoded action and length. DecodeKey is
 * tested on whole input with default bindings, then with bindings set by the terminal;
 * DecodeEscapeTail is tested on what arrives after an ESC that was already given up. The last test
 * bounds how long an unfinished sequence may be waited for.
 */
#include "editor/key_decoder.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ccommit {
namespace {

struct KeyCase {
  // Becomes the end of the test's name through the lambda at the foot of the table, so it must be
  // unique there and hold only characters that GoogleTest accepts in a name.
  const char* name;
  // Built from a literal through a C string, so a NUL byte written inside a row would end the
  // input early.
  std::string input;
  // Decides what a cut key means. With true, "\x1B[1;5" gives kNeedMore and length 0; with false,
  // the same five bytes are dropped as kIgnore with length 5.
  bool more_may_come;
  KeyAction action;
  // Bytes to take from the front of the input, not its size. It is 0 in the rows that expect
  // kNeedMore, so the cut bytes stay unread until the rest arrives.
  std::size_t length;
};

class KeyDecoderTest : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyDecoderTest, DecodesTheFirstKey) {
  const KeyCase& c = GetParam();
  // Default TerminalKeys matter to the control rows: 0x0E is plain text here, but erases a word
  // once a terminal binds it, as a later test shows.
  DecodedKey key = DecodeKey(c.input, TerminalKeys{}, c.more_may_come);
  EXPECT_EQ(key.action, c.action);
  EXPECT_EQ(key.length, c.length);
}

using A = KeyAction;

// Many rows carry extra bytes after the key to prove where decoding stops. "abc界\x7F" has length
// 6: three letters and a three-byte character, with the DEL left for the next call. A literal is
// split, as in "\xE7" "A", where the next letter is a hex digit and would otherwise be read as
// part of the escape.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyDecoderTest,
    testing::Values(
        // Text comes in runs, up to the next control.
        KeyCase{"TextRun", "abc界\x7F", true, A::kInsert, 6},
        KeyCase{"InvalidBytesAreText", "\xFF\xFE", false, A::kInsert, 2},
        KeyCase{"CharacterCutAtTheEndWaits", "ab\xE7\x95", true, A::kInsert, 2},
        // A stray continuation byte after a whole character is text to take
        // at once; the character before it is never held back with it.
        KeyCase{"StrayByteAfterACharacter", "\xC3\xA9\xBF", true, A::kInsert, 3},
        KeyCase{"StrayByteAlone", "\xBF", true, A::kInsert, 1},
        KeyCase{"LeadByteWaitsForItsRest", "\xC3", true, A::kNeedMore, 0},
        KeyCase{"LeadByteTakenWhenNoMoreComes", "\xC3", false, A::kInsert, 1},
        KeyCase{"OnlyACutCharacterNeedsMore", "\xE7\x95", true, A::kNeedMore, 0},
        KeyCase{"CutCharacterTakenWhenNoMoreComes", "\xE7\x95", false, A::kInsert, 2},
        KeyCase{"InvalidTailDoesNotWait", "ab\xE7" "A", true, A::kInsert, 4},
        // Every lead byte that valid bytes could complete waits alike, also
        // those whose second byte has a narrower range.
        KeyCase{"CutThreeByteLeadE0Waits", "ab\xE0", true, A::kInsert, 2},
        KeyCase{"LoneE0Waits", "\xE0", true, A::kNeedMore, 0},
        KeyCase{"LoneEDWaits", "\xED", true, A::kNeedMore, 0},
        KeyCase{"LoneF0Waits", "\xF0", true, A::kNeedMore, 0},
        KeyCase{"LoneF4Waits", "\xF4", true, A::kNeedMore, 0},
        KeyCase{"E0WithAnImpossibleSecondByteDoesNot", "\xE0\x80", true, A::kInsert, 2},
        KeyCase{"F0WithAnImpossibleSecondByteDoesNot", "\xF0\x8F", true, A::kInsert, 2},
        KeyCase{"LoneF5IsNoLeadByte", "\xF5", true, A::kInsert, 1},
        KeyCase{"LineFeedIsEnter", "\nrest", true, A::kEnter, 1},
        KeyCase{"CarriageReturnIsEnter", "\r", true, A::kEnter, 1},
        KeyCase{"CrLfIsOneEnter", "\r\nnext", true, A::kEnter, 2},
        KeyCase{"LfCrIsTwo", "\n\r", true, A::kEnter, 1},
        KeyCase{"Delete", "\x7F", true, A::kEraseBefore, 1},
        KeyCase{"CtrlH", "\x08", true, A::kEraseBefore, 1},
        KeyCase{"CtrlD", "\x04", true, A::kEndOrEraseAt, 1},
        KeyCase{"CtrlL", "\x0C", true, A::kRedraw, 1},
        KeyCase{"UnboundControlIsText", "\x0E", true, A::kInsert, 1},
        KeyCase{"TabIsText", "\tx", true, A::kInsert, 1},
        // Cursor keys in both modes, and their variants.
        KeyCase{"CsiLeft", "\x1B[Dx", true, A::kLeft, 3},
        KeyCase{"CsiRight", "\x1B[C", true, A::kRight, 3},
        KeyCase{"Ss3Left", "\x1BOD", true, A::kLeft, 3},
        KeyCase{"Ss3End", "\x1BOF", true, A::kEnd, 3},
        KeyCase{"CsiHome", "\x1B[H", true, A::kHome, 3},
        KeyCase{"TildeHome", "\x1B[1~", true, A::kHome, 4},
        KeyCase{"TildeHomeRxvt", "\x1B[7~", true, A::kHome, 4},
        KeyCase{"TildeEnd", "\x1B[4~", true, A::kEnd, 4},
        KeyCase{"TildeDelete", "\x1B[3~", true, A::kEraseAt, 4},
        KeyCase{"CtrlRightMovesRight", "\x1B[1;5C", true, A::kRight, 6},
        // Unknown sequences are consumed whole.
        KeyCase{"UpIsIgnored", "\x1B[A", true, A::kIgnore, 3},
        KeyCase{"FunctionKey", "\x1B[15~x", true, A::kIgnore, 5},
        KeyCase{"ModifiedFunctionKey", "\x1B[15;2~", true, A::kIgnore, 7},
        KeyCase{"PrivateParameters", "\x1B[?1;2c", true, A::kIgnore, 7},
        KeyCase{"BracketedPasteMark", "\x1B[200~text", true, A::kIgnore, 6},
        KeyCase{"LinuxConsoleF1", "\x1B[[A", true, A::kIgnore, 4},
        KeyCase{"Ss3FunctionKey", "\x1BOP", true, A::kIgnore, 3},
        KeyCase{"Ss3ModifiedFunctionKey", "\x1BO2Px", true, A::kIgnore, 4},
        KeyCase{"Ss3ModifiedLeft", "\x1BO5Dx", true, A::kLeft, 4},
        KeyCase{"Ss3CutInItsParameters", "\x1BO5", true, A::kNeedMore, 0},
        KeyCase{"X10MouseReport", "\x1B[M !!x", true, A::kIgnore, 6},
        KeyCase{"X10MouseReportCut", "\x1B[M !", true, A::kNeedMore, 0},
        KeyCase{"X10MouseReportHighBytes", "\x1B[M\xE0\xFF\x80x", true, A::kIgnore, 6},
        KeyCase{"SgrMouseReport", "\x1B[<0;3;4Mx", true, A::kIgnore, 9},
        KeyCase{"OscEndedByBell", "\x1B]0;title\x07z", true, A::kIgnore, 10},
        KeyCase{"OscEndedByStringTerminator", "\x1B]0;t\x1B\\z", true, A::kIgnore, 7},
        KeyCase{"AltAndALetter", "\x1B" "b", true, A::kIgnore, 2},
        KeyCase{"AltAndAChineseCharacter", "\x1B界x", true, A::kIgnore, 4},
        KeyCase{"EscapeThenEscape", "\x1B\x1B[A", true, A::kIgnore, 1},
        KeyCase{"CharsetDesignation", "\x1B(Bx", true, A::kIgnore, 3},
        KeyCase{"SequenceBrokenByAControl", "\x1B[1\x7F", true, A::kIgnore, 3},
        // Cut sequences wait for the rest, or are dropped when none comes.
        KeyCase{"LoneEscapeWaits", "\x1B", true, A::kNeedMore, 0},
        KeyCase{"LoneEscapeAlone", "\x1B", false, A::kIgnore, 1},
        KeyCase{"CutCsiWaits", "\x1B[1;5", true, A::kNeedMore, 0},
        KeyCase{"CutCsiDropped", "\x1B[1;5", false, A::kIgnore, 5},
        KeyCase{"CutSs3Waits", "\x1BO", true, A::kNeedMore, 0},
        KeyCase{"CutOscWaits", "\x1B]0;ti", true, A::kNeedMore, 0},
        KeyCase{"CutAltCharacterWaits", "\x1B\xE7\x95", true, A::kNeedMore, 0}),
    [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST(KeyDecoderTerminalKeysTest, TheTerminalsOwnEditingCharacters) {
  TerminalKeys keys;
  keys.erase = 0x08;
  keys.kill = 0x18;        // Ctrl-X as the kill character
  // The default-binding table expects this same byte to be inserted as text, so the result below
  // can come only from this setting.
  keys.word_erase = 0x0E;  // Ctrl-N as word erase
  keys.end_of_file = 0x1A;
  EXPECT_EQ(DecodeKey("\x08", keys, true).action, KeyAction::kEraseBefore);
  EXPECT_EQ(DecodeKey("\x18", keys, true).action, KeyAction::kEraseToStart);
  EXPECT_EQ(DecodeKey("\x0E", keys, true).action, KeyAction::kEraseWordBefore);
  EXPECT_EQ(DecodeKey("\x1A", keys, true).action, KeyAction::kEndOrEraseAt);
  // The usual bindings stay.
  EXPECT_EQ(DecodeKey("\x7F", keys, true).action, KeyAction::kEraseBefore);
  // The kill character was set to 0x18 above, yet Ctrl-U still erases to the start: a terminal's
  // setting adds a key and does not replace the usual one.
  EXPECT_EQ(DecodeKey("\x15", keys, true).action, KeyAction::kEraseToStart);
}

// The input starts after the ESC, so lengths are one less than for the full sequence: "[D" is 2
// where "\x1B[D" is 3.
struct TailCase {
  const char* name;
  std::string input;
  bool more_may_come;
  KeyAction action;
  std::size_t length;  // 0: not a tail, decoded as usual
};

class EscapeTailTest : public testing::TestWithParam<TailCase> {};

// What follows an ESC that came alone and was given up on.
TEST_P(EscapeTailTest, TakesOnlyWholeSequencesItKnows) {
  const TailCase& c = GetParam();
  DecodedKey key = DecodeEscapeTail(c.input, TerminalKeys{}, c.more_may_come);
  EXPECT_EQ(key.length, c.length);
  // Length 0 has two meanings, so the action is compared when it tells them apart: kNeedMore means
  // wait, anything else means this is no tail. In rows with length 0 and kInsert the action is
  // only a filler and is not checked.
  if (c.length > 0 || c.action == A::kNeedMore) {
    EXPECT_EQ(key.action, c.action);
  }
}

// "[1;" appears twice to show the effect of the flag: while more may come it waits, and once
// nothing more comes it is ordinary typed text rather than a sequence to drop.
INSTANTIATE_TEST_SUITE_P(
    Table, EscapeTailTest,
    testing::Values(TailCase{"LeftArrow", "[Dx", true, A::kLeft, 2},
                    TailCase{"Ss3Right", "OC", true, A::kRight, 2},
                    TailCase{"ModifiedLeft", "[1;5D", false, A::kLeft, 5},
                    TailCase{"MouseReport", "[<0;3;4M", true, A::kIgnore, 8},
                    TailCase{"CutWaits", "[1;", true, A::kNeedMore, 0},
                    TailCase{"CutWithNoMoreIsText", "[1;", false, A::kInsert, 0},
                    TailCase{"BracketAndALetterIsText", "[ab", true, A::kInsert, 0},
                    TailCase{"OAndALetterIsText", "Ok", true, A::kInsert, 0},
                    TailCase{"OtherTextIsText", "abc", true, A::kInsert, 0},
                    TailCase{"NothingYet", "", true, A::kInsert, 0}),
    [](const testing::TestParamInfo<TailCase>& info) { return std::string(info.param.name); });

// An overlong run with no end is cut, so that the reader's buffer never
// fills up waiting for it.
TEST(KeyDecoderTest, EndlessSequencesAreCut) {
  // Digits are parameter bytes, so this sequence never reaches a final byte. Although more input
  // may come, the answer must not be kNeedMore, unlike for the short "\x1B[1;5".
  std::string endless = std::string("\x1B[") + std::string(1000, '1');
  DecodedKey key = DecodeKey(endless, TerminalKeys{}, true);
  EXPECT_EQ(key.action, KeyAction::kIgnore);
  // A length of 0 would take nothing from the buffer, and the same bytes would be decoded again
  // without progress.
  EXPECT_GT(key.length, 0u);
  // The input is 1002 bytes, so a length under 1000 shows that the cut falls inside the run
  // instead of the whole input being swallowed.
  EXPECT_LT(key.length, 1000u);
  // An OSC string ends at a BEL or a string terminator, not at a final byte, so its limit needs a
  // check of its own.
  std::string endless_string = std::string("\x1B]") + std::string(1000, 'x');
  key = DecodeKey(endless_string, TerminalKeys{}, true);
  EXPECT_EQ(key.action, KeyAction::kIgnore);
  EXPECT_LT(key.length, 1000u);
}

}  // namespace
}  // namespace ccommit
