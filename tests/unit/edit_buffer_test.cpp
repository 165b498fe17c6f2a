#include "editor/edit_buffer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "editor/key_decoder.hpp"
#include "text/grapheme.hpp"
#include "text/utf8.hpp"
#include "text/white_space.hpp"

namespace ccommit {
namespace {

// Key bytes as a terminal sends them.
constexpr const char* kBackspace = "\x7F";
constexpr const char* kCtrlH = "\x08";
constexpr const char* kDelete = "\x1B[3~";
constexpr const char* kCtrlD = "\x04";
constexpr const char* kLeft = "\x1B[D";
constexpr const char* kRight = "\x1B[C";
constexpr const char* kHome = "\x1B[H";
constexpr const char* kEnd = "\x1BOF";
constexpr const char* kCtrlA = "\x01";
constexpr const char* kCtrlE = "\x05";
constexpr const char* kCtrlB = "\x02";
constexpr const char* kCtrlF = "\x06";
constexpr const char* kCtrlK = "\x0B";
constexpr const char* kCtrlU = "\x15";
constexpr const char* kCtrlW = "\x17";

struct Result {
  std::string text;
  std::size_t cursor;
  EditBuffer::Outcome last;
};

// Feeds `keys` to a buffer holding `text` with the cursor at `cursor`, as
// the editor does: decoded key by key, each applied.
Result RunKeys(std::string text, std::size_t cursor, std::string_view keys) {
  EditBuffer buffer(std::move(text), cursor);
  EditBuffer::Outcome last = EditBuffer::Outcome::kEditing;
  while (!keys.empty()) {
    DecodedKey key = DecodeKey(keys, TerminalKeys{}, false);
    EXPECT_GT(key.length, 0u);
    if (key.length == 0) break;
    last = buffer.Apply(key.action, keys.substr(0, key.length)).outcome;
    keys.remove_prefix(key.length);
  }
  return {buffer.text(), buffer.cursor(), last};
}

struct EditCase {
  const char* name;
  std::string text;
  std::size_t cursor;
  std::string keys;
  std::string expected_text;
  std::size_t expected_cursor;
};

class EditBufferTest : public testing::TestWithParam<EditCase> {};

TEST_P(EditBufferTest, KeysGiveAnswerAndCursor) {
  const EditCase& c = GetParam();
  Result got = RunKeys(c.text, c.cursor, c.keys);
  EXPECT_EQ(got.text, c.expected_text);
  EXPECT_EQ(got.cursor, c.expected_cursor);
}

std::string Keys(std::initializer_list<const char*> keys) {
  std::string out;
  for (const char* k : keys) out += k;
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Table, EditBufferTest,
    testing::Values(
        // The issue's own case: 界面, Backspace, X gives 界X.
        EditCase{"ChineseBackspaceThenType", "", 0, Keys({"界面", kBackspace, "X"}), "界X", 4},
        EditCase{"BackspaceTakesAWholeCharacter", "界", 3, kBackspace, "", 0},
        EditCase{"CtrlHIsBackspace", "ab", 2, kCtrlH, "a", 1},
        EditCase{"BackspaceAtStartDoesNothing", "ab", 0, kBackspace, "ab", 0},
        EditCase{"BackspaceTakesBaseAndMarks", "ae\u0301", 4, kBackspace, "a", 1},
        EditCase{"BackspaceTakesAWholeEmojiSequence",
                 "x\U0001F468\u200D\U0001F469\u200D\U0001F467", 19, kBackspace, "x", 1},
        EditCase{"BackspaceTakesAFlag", "\U0001F1E8\U0001F1F3\U0001F1EF\U0001F1F5", 16, kBackspace,
                 "\U0001F1E8\U0001F1F3", 8},
        EditCase{"BackspaceTakesOneInvalidByte", "a\xE7\x95", 3, kBackspace, "a\xE7", 2},
        EditCase{"ArrowsEditInTheMiddle", "界面", 6, Keys({kLeft, "X", kRight, "Y"}), "界X面Y", 8},
        EditCase{"CtrlBAndCtrlFMove", "abc", 3, Keys({kCtrlB, kCtrlB, "-", kCtrlF, "+"}), "a-b+c", 4},
        EditCase{"LeftStopsAtTheStart", "ab", 1, Keys({kLeft, kLeft, kLeft, "<"}), "<ab", 1},
        EditCase{"RightStopsAtTheEnd", "ab", 1, Keys({kRight, kRight, ">"}), "ab>", 3},
        EditCase{"HomeAndEnd", "mid", 1, Keys({kHome, "[", kEnd, "]"}), "[mid]", 5},
        EditCase{"CtrlAAndCtrlE", "mid", 1, Keys({kCtrlA, "[", kCtrlE, "]"}), "[mid]", 5},
        EditCase{"DeleteTakesTheCharacterUnderTheCursor", "界面", 0, kDelete, "面", 0},
        EditCase{"DeleteAtTheEndDoesNothing", "ab", 2, kDelete, "ab", 2},
        EditCase{"CtrlDOnANonEmptyLineDeletes", "ab", 0, kCtrlD, "b", 0},
        EditCase{"CtrlKErasesToTheEnd", "abc界面", 3, kCtrlK, "abc", 3},
        EditCase{"CtrlUErasesToTheStart", "abc界面", 3, kCtrlU, "界面", 0},
        EditCase{"CtrlWErasesTheWordBefore", "fix the  bug", 12, kCtrlW, "fix the  ", 9},
        EditCase{"CtrlWErasesSpacesThenTheWord", "fix the  ", 9, kCtrlW, "fix ", 4},
        EditCase{"CtrlWStopsAtAnIdeographicSpace", "修改\u3000界面", 15, kCtrlW, "修改\u3000", 9},
        EditCase{"CtrlWInTheMiddle", "one two three", 7, kCtrlW, "one  three", 4},
        EditCase{"CtrlWStopsAtANoBreakSpace", "a\u00A0b\u0301c", 7, kCtrlW, "a\u00A0", 3},
        EditCase{"CtrlWPassesASpaceWithAMark", "a \u0301b", 5, kCtrlW, "", 0},
        EditCase{"CtrlWPassesInvalidBytesAndCjkLeadBytes", "x y\xE3\xE2界\xC2", 11, kCtrlW, "x ", 2},
        EditCase{"CtrlWOnlySpaces", " \u3000 ", 5, kCtrlW, "", 0},
        EditCase{"ControlsAndInvalidBytesAreKept", "", 0, "a\tb\x0E\xFF\xC3", "a\tb\x0E\xFF\xC3", 6},
        EditCase{"UnknownSequencesAreNotInserted", "", 0,
                 Keys({"a", "\x1B[1;5A", "\x1B[15~", "\x1B]0;title\x07", "\x1BOP", "\x1Bx", "b"}), "ab", 2},
        EditCase{"MarkTypedAfterItsBaseJoinsIt", "e", 1, Keys({"\u0301", kBackspace}), "", 0},
        EditCase{"InsertingHalfAFlagBeforeItsOtherHalf", "\U0001F1F3", 0, Keys({"\U0001F1E8", kLeft}),
                 "\U0001F1E8\U0001F1F3", 0}),
    [](const testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

// Bytes inserted in one piece give the answer and cursor that they give in
// any two pieces and byte by byte: what typing them key by key gives.
struct SplitCase {
  const char* name;
  std::string text;
  std::size_t cursor;
  std::string inserted;
  std::string expected_text;
  std::size_t expected_cursor;
};

class EditBufferSplitTest : public testing::TestWithParam<SplitCase> {};

// Where the UTF-8 characters of `bytes` end, and its bytes that are not
// part of one.
std::vector<std::size_t> CharacterEnds(std::string_view bytes) {
  std::vector<std::size_t> ends;
  for (std::size_t i = 0; i < bytes.size();) {
    i += std::max<std::size_t>(DecodeUtf8(bytes.substr(i)).length, 1);
    ends.push_back(i);
  }
  return ends;
}

TEST_P(EditBufferSplitTest, InsertionDoesNotDependOnHowItIsSplit) {
  const SplitCase& c = GetParam();
  EditBuffer whole(c.text, c.cursor);
  whole.Apply(KeyAction::kInsert, c.inserted);
  EXPECT_EQ(whole.text(), c.expected_text);
  EXPECT_EQ(whole.cursor(), c.expected_cursor);
  const std::vector<std::size_t> ends = CharacterEnds(c.inserted);
  for (std::size_t split : ends) {
    EditBuffer pieces(c.text, c.cursor);
    pieces.Insert(std::string_view(c.inserted).substr(0, split));
    pieces.Insert(std::string_view(c.inserted).substr(split));
    EXPECT_EQ(pieces.text(), c.expected_text) << "split at " << split;
    EXPECT_EQ(pieces.cursor(), c.expected_cursor) << "split at " << split;
  }
  EditBuffer characters(c.text, c.cursor);
  for (std::size_t k = 0, from = 0; k < ends.size(); from = ends[k++])
    characters.Insert(std::string_view(c.inserted).substr(from, ends[k] - from));
  EXPECT_EQ(characters.text(), c.expected_text);
  EXPECT_EQ(characters.cursor(), c.expected_cursor);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EditBufferSplitTest,
    testing::Values(
        // The mark joins the base typed before it; the letter comes after both.
        SplitCase{"MarkBeforeTextThenBaseAndLetter", "\u0301", 0, "eX", "e\u0301X", 4},
        SplitCase{"EmojiBeforeAJoiner", "\u200D\U0001F469", 0, "\U0001F468a",
                  "\U0001F468\u200D\U0001F469a", 12},
        SplitCase{"RegionalIndicatorsPair", "\U0001F1F3\U0001F1EF", 0, "\U0001F1E8x",
                  "\U0001F1E8\U0001F1F3x\U0001F1EF", 9},
        SplitCase{"HangulLeadingBeforeVowel", "\u1161", 0, "\u1100k", "\u1100\u1161k", 7},
        SplitCase{"Cjk", "ab", 1, "界面", "a界面b", 7},
        SplitCase{"ByteCompletingACharacter", "\x95\x8Cz", 0, "\xE7y", "\xE7\x95\x8Cyz", 4},
        SplitCase{"InvalidBytesStandAlone", "\u0301", 0, "\xFF\xE7", "\xFF\xE7\u0301", 2},
        // A whole character typed before stray continuation bytes stays
        // whole, and they stay bytes of their own.
        SplitCase{"CharacterBeforeAStrayContinuationByte", "\xBF", 0, "\xC3\xA9", "\xC3\xA9\xBF", 2},
        SplitCase{"CharactersBeforeStrayContinuationBytes", "\xA9\x80z", 0, "\xC3\xA9\xBF界\U0001F600",
                  "\xC3\xA9\xBF界\U0001F600\xA9\x80z", 10},
        // Typing a flag's cancel tag after its tags makes it one character.
        SplitCase{"FlagCompletedBeforeText", "x", 0, "\U0001F3F4\U000E0067\U000E007F",
                  "\U0001F3F4\U000E0067\U000E007Fx", 12}),
    [](const testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

// Keys as the editor takes them from reads split anywhere: each read is
// decoded while more may come, so a character cut by a read waits for
// its rest, and what is left when the keys end is taken as it is.
Result RunReads(std::string text, std::size_t cursor, const std::vector<std::string_view>& reads) {
  EditBuffer buffer(std::move(text), cursor);
  std::string unread;
  for (std::size_t r = 0; r < reads.size(); ++r) {
    unread += reads[r];
    const bool more_may_come = r + 1 < reads.size();
    while (!unread.empty()) {
      const DecodedKey key = DecodeKey(unread, TerminalKeys{}, more_may_come);
      if (key.action == KeyAction::kNeedMore) break;
      buffer.Apply(key.action, std::string_view(unread).substr(0, key.length));
      unread.erase(0, key.length);
    }
  }
  return {buffer.text(), buffer.cursor(), EditBuffer::Outcome::kEditing};
}

// Typing é and a stray continuation byte, before text or at the end, in
// any split of the reads: é stays é and the byte stays a byte of its own.
TEST(EditBufferTest, TypedCharactersStayWholeInEverySplitOfTheReads) {
  struct Case {
    std::string keys;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"\xC3\xA9\xBF", "\xC3\xA9\xBF"},
      {std::string("\xBF") + kLeft + "\xC3\xA9", "\xC3\xA9\xBF"},
      {std::string("\xBF\xA9") + kHome + "\xE7\x95\x8C\xC3\xA9", "\xE7\x95\x8C\xC3\xA9\xBF\xA9"},
  };
  for (const Case& c : cases) {
    const std::string_view keys = c.keys;
    for (std::size_t first = 0; first <= keys.size(); ++first) {
      for (std::size_t second = first; second <= keys.size(); ++second) {
        const Result got = RunReads("", 0, {keys.substr(0, first), keys.substr(first, second - first),
                                            keys.substr(second)});
        EXPECT_EQ(got.text, c.expected) << "reads split at " << first << " and " << second;
      }
    }
  }
}

// A paste into the middle of an answer is linear, also before a long run of
// marks that each character of it takes a part of.
TEST(EditBufferTest, APasteBeforeALongRunOfMarksTakesBoundedParts) {
  std::string marks;
  for (int i = 0; i < 4000; ++i) marks += "\u0301";
  EditBuffer buffer(marks, 0);
  buffer.Insert("abc");
  EXPECT_EQ(buffer.text().size(), marks.size() + 3);
  EXPECT_EQ(buffer.text().substr(0, 1), "a");
  // Each base takes as many marks as a grapheme holds, and the next letter
  // comes after them, starting a run of its own.
  const std::size_t piece = 1 + 31 * 2;
  EXPECT_EQ(buffer.text().substr(piece, 1), "b");
  EXPECT_EQ(buffer.text().substr(2 * piece, 1), "c");
  EXPECT_EQ(buffer.cursor(), 3 * piece);
}

TEST(EditBufferOutcomeTest, EnterEndsTheAnswer) {
  EXPECT_EQ(RunKeys("ab", 1, "\r").last, EditBuffer::Outcome::kEnter);
  EXPECT_EQ(RunKeys("ab", 1, "\n").last, EditBuffer::Outcome::kEnter);
}

TEST(EditBufferOutcomeTest, CtrlDOnAnEmptyLineIsEndOfInput) {
  EXPECT_EQ(RunKeys("", 0, kCtrlD).last, EditBuffer::Outcome::kEndOfInput);
  Result erased_to_empty = RunKeys("a", 0, Keys({kCtrlD, kCtrlD}));
  EXPECT_EQ(erased_to_empty.text, "");
  EXPECT_EQ(erased_to_empty.last, EditBuffer::Outcome::kEndOfInput);
}

TEST(EditBufferOutcomeTest, CtrlLRedraws) {
  Result got = RunKeys("ab", 1, "\x0C");
  EXPECT_EQ(got.last, EditBuffer::Outcome::kRedraw);
  EXPECT_EQ(got.text, "ab");
}

TEST(EditBufferTest, KeepsAnswersOfAnyLength) {
  std::string paste(100 * 1024, 'x');
  paste += "界";
  EditBuffer buffer;
  buffer.Insert(paste.substr(0, 4096));
  buffer.Insert(paste.substr(4096));
  EXPECT_EQ(buffer.text(), paste);
  buffer.MoveHome();
  buffer.Insert("\xFF");
  EXPECT_EQ(buffer.text().size(), paste.size() + 1);
  EXPECT_EQ(buffer.cursor(), 1u);
}

// What an edit reports as changed starts no later than the first byte that
// changed, and one character earlier, where a mark may join its base.
TEST(EditBufferTest, ChangesStartBeforeTheEditedCharacter) {
  EditBuffer buffer("ab界面", 5);
  EditBuffer::Change change = buffer.Insert("\u0301");
  EXPECT_TRUE(change.text_changed);
  EXPECT_EQ(change.from, 2u);  // where 界 starts
  change = buffer.MoveLeft();
  EXPECT_FALSE(change.text_changed);
}

// Ctrl-W finds the white space before a word by the bytes that can begin
// one: it erases what going back grapheme by grapheme does, on texts made
// of white space of every kind, words, marks, CJK and invalid bytes.
TEST(EditBufferTest, CtrlWErasesWhatGoingBackByGraphemesDoes) {
  const std::vector<std::string> pieces = {" ", "\t", "\u3000", "\u00A0", "\u2028", "a", "界",
                                           "\u0301", "\xE3", "\xC2", "\xE2\x80", "\u200D", "\U0001F600"};
  std::mt19937 random(7);
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    for (int n = static_cast<int>(random() % 8); n >= 0; --n) text += pieces[random() % pieces.size()];
    // The cursor at a grapheme boundary, and the graphemes before it.
    std::vector<std::size_t> starts;
    for (std::size_t at = 0; at < text.size(); at += NextGrapheme(text, at).length) starts.push_back(at);
    const std::size_t cursor = random() % (starts.size() + 1) == starts.size() ? text.size()
                               : starts[random() % starts.size()];
    std::size_t start = cursor;
    bool in_word = false;
    for (std::size_t k = starts.size(); k-- > 0;) {
      if (starts[k] >= start) continue;
      const bool space = TrimWhiteSpace(std::string_view(text).substr(starts[k], start - starts[k])).empty();
      if (space && in_word) break;
      in_word = in_word || !space;
      start = starts[k];
    }
    EditBuffer buffer(text, cursor);
    buffer.EraseWordBefore();
    const std::string erased = text.substr(0, start) + text.substr(cursor);
    EXPECT_EQ(buffer.text(), erased) << testing::PrintToString(text) << " cursor " << cursor;
    // Where what is left joins across the gap, at the start of the joined
    // character.
    EXPECT_EQ(buffer.cursor(), GraphemeStartAtOrBefore(erased, start));
  }
}

}  // namespace
}  // namespace ccommit
