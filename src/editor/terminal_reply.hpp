#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ccommit {

// What a terminal sends back when asked, in among the keys.
struct TerminalReply {
  enum class Kind {
    kCursorPosition,    // CPR: ESC [ row ; column R
    kDeviceAttributes,  // the answer to DA1: ESC [ ? ... c
    kModeReport,        // DECRPM: ESC [ ? mode ; value $ y
    kSecondaryAttributes,  // the answer to DA2: ESC [ > kind ; ... c
    kTerminalVersion,      // the answer to XTVERSION: DCS > | text ST
  };
  Kind kind = Kind::kDeviceAttributes;
  std::size_t row = 0;     // of a cursor position, counted from 1
  std::size_t column = 0;  // of a cursor position, counted from 1
  std::size_t mode = 0;    // of a mode report
  std::size_t value = 0;   // of a mode report: 0 unknown, 1 set, 2 reset, 3 always set, 4 always reset
  std::size_t terminal_kind = 0;  // of secondary device attributes
  std::string version;            // of a terminal version: "tmux 3.3a"
};

// The reply that the whole escape sequence `sequence` is, if it is one. A
// cursor position report looks like a function key with modifiers (Shift-F3
// is ESC [ 1 ; 2 R in some terminals): it is taken for a report only while
// one is awaited.
std::optional<TerminalReply> ParseTerminalReply(std::string_view sequence);

}  // namespace ccommit
