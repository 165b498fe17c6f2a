#pragma once

#include <array>
#include <string_view>

namespace ccommit {

// One entry of the catalogue: the keyword the message carries and a short
// Chinese description shown in the list.
struct CommitType {
  std::string_view Name;
  std::string_view Description;
};

// The catalogue, in the order of the list; an entry's number is its
// position counted from 1.
extern const std::array<CommitType, 8> CommitTypes;

// The entry an answer chooses: a position from 1 to 8 in decimal (optional
// sign, leading zeros, any length), or else a Name byte for byte. Null when
// the answer chooses nothing.
const CommitType* ChooseCommitType(std::string_view answer);

}  // namespace ccommit
