#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "support/virtual_terminal.hpp"

namespace ccommit::testing_support {

// The test terminal that also answers what the line editor asks, as
// libvterm words its replies: where the cursor is (DSR 6), the grapheme
// cluster mode (DECRQM 2027, unknown), its version (XTVERSION), its kind
// (DA2) and DA1. Like libvterm, it may keep only so many bytes of replies
// to one write: a reply that does not fit in what is left is dropped whole.
class AnsweringTerminal {
 public:
  static constexpr std::size_t kNoLimit = static_cast<std::size_t>(-1);

  AnsweringTerminal(std::size_t columns, std::size_t rows, DrawnWidths widths,
                    std::size_t reply_limit = kNoLimit)
      : screen_(columns, rows, std::move(widths)), reply_limit_(reply_limit) {}

  // Draws `bytes`, one write, and gives the replies to the requests among
  // them, in order, as far as they fit.
  std::string Feed(std::string_view bytes);

  const VirtualTerminal& screen() const { return screen_; }

 private:
  // The reply to `request`, one of the requests known.
  std::string Reply(std::string_view request) const;

  VirtualTerminal screen_;
  std::size_t reply_limit_;
};

}  // namespace ccommit::testing_support
