#pragma once

#include <array>
#include <iterator>
#include <cstddef>
#include <optional>
#include <string>

#include "editor/terminal_reply.hpp"
#include "editor/terminal_widths.hpp"

namespace ccommit {

// Asks the terminal, once, how wide it draws the characters that terminals
// disagree on: each sample is drawn from the start of the cursor's row and
// followed by a cursor position request, whose reply tells how far it took
// the cursor; then the row is erased, the grapheme cluster mode (2027) is
// asked for, and a device attributes request, which every terminal answers,
// fences the lot: once its reply is in, nothing more of the probe comes.
class WidthProbe {
 public:
  // What to write, at the start of an empty row, in one write: the samples
  // are drawn and erased before the terminal shows them.
  static std::string Request();

  // Takes `reply` when it belongs to the probe: true then.
  bool Take(const TerminalReply& reply);
  // Whether the fence's reply has come.
  bool answered() const { return fenced_; }
  // Whether the terminal answers cursor position requests: known once the
  // probe is answered.
  bool reports_positions() const { return reports_ > 0; }
  // The widths that the replies tell of, defaults where they told nothing.
  TerminalWidths Widths() const;

 private:
  static constexpr std::size_t kSamples = std::size(kWidthSamples);
  static constexpr std::size_t kGraphemeClusterMode = 2027;

  std::size_t reports_ = 0;  // cursor position replies taken
  std::array<std::optional<std::size_t>, kSamples> columns_;
  std::optional<std::size_t> cluster_mode_;
  bool fenced_ = false;
};

}  // namespace ccommit
