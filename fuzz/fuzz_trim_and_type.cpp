// Answers as they are read: the white space trimmed off each line, and the
// commit type chosen by the first answer.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "text/white_space.hpp"
#include "fuzz_support.hpp"
#include "questions/commit_types.hpp"

namespace {

bool AllWhiteSpace(std::string_view text) {
  while (!text.empty()) {
    const fuzz::Character c = fuzz::DecodeFront(text);
    if (c.length == 0 || !fuzz::IsWhiteSpace(c.code_point)) return false;
    text.remove_prefix(c.length);
  }
  return true;
}

bool StartsWithWhiteSpace(std::string_view text) {
  const fuzz::Character c = fuzz::DecodeFront(text);
  return c.length != 0 && fuzz::IsWhiteSpace(c.code_point);
}

bool EndsWithWhiteSpace(std::string_view text) {
  for (std::size_t length = 1; length <= 4 && length <= text.size(); ++length) {
    const fuzz::Character c = fuzz::DecodeFront(text.substr(text.size() - length));
    if (c.length == length && fuzz::IsWhiteSpace(c.code_point)) return true;
  }
  return false;
}

void CheckTrim(std::string_view text) {
  const std::string_view kept = ccommit::TrimWhiteSpace(text);

  // A part of the text itself, not a copy.
  const std::less_equal<const char*> at_or_before;
  FUZZ_CHECK(at_or_before(text.data(), kept.data()));
  FUZZ_CHECK(at_or_before(kept.data() + kept.size(), text.data() + text.size()));
  const std::size_t front = static_cast<std::size_t>(kept.data() - text.data());

  // What went is white space, and no white space is left at either end.
  FUZZ_CHECK(AllWhiteSpace(text.substr(0, front)));
  FUZZ_CHECK(AllWhiteSpace(text.substr(front + kept.size())));
  FUZZ_CHECK(!StartsWithWhiteSpace(kept));
  FUZZ_CHECK(!EndsWithWhiteSpace(kept));

  const std::string_view again = ccommit::TrimWhiteSpace(kept);
  FUZZ_CHECK(again.data() == kept.data() && again.size() == kept.size());

  std::string in_place(text);
  ccommit::TrimWhiteSpaceInPlace(in_place);
  FUZZ_CHECK(in_place == kept);
}

// The position a decimal answer ([+-]?[0-9]+) names when it is 1..8, else 0.
std::size_t NamedPosition(std::string_view answer) {
  bool negative = false;
  if (answer.starts_with('+') || answer.starts_with('-')) {
    negative = answer[0] == '-';
    answer.remove_prefix(1);
  }
  if (answer.empty()) return 0;
  unsigned value = 0;  // held at 9 once past 8
  for (char c : answer) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > 8) value = 9;
  }
  return negative || value > 8 ? 0 : value;
}

// The answer chooses an entry by its number or, failing that, by its exact
// name; anything else chooses nothing.
void CheckTypeChoice(std::string_view answer) {
  const auto& types = ccommit::CommitTypes;
  const ccommit::CommitType* by_name = nullptr;
  for (const ccommit::CommitType& type : types)
    if (type.Name == answer) by_name = &type;
  const std::size_t position = NamedPosition(answer);
  FUZZ_CHECK(by_name == nullptr || position == 0);

  const ccommit::CommitType* expected = position != 0 ? &types[position - 1] : by_name;
  FUZZ_CHECK(ccommit::ChooseCommitType(answer) == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckTrim(text);
  CheckTypeChoice(text);
  CheckTypeChoice(ccommit::TrimWhiteSpace(text));
  return 0;
}
