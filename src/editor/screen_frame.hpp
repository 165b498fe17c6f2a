#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/line_layout.hpp"

namespace ccommit {

// One cell of the screen as the editor draws it.
struct FrameCell {
  std::string text;          // what is written for it; empty for an empty cell
  std::size_t width = 0;     // columns that `text` takes from here
  bool continuation = false; // the right part of a wide character
  bool escaped = false;      // part of an escaped form, shown in reverse video
  bool operator==(const FrameCell&) const = default;

  bool empty() const { return text.empty() && !continuation; }
};

using FrameRow = std::vector<FrameCell>;

// The index after the last cell of `row` that is not empty.
std::size_t UsedLength(const FrameRow& row);

// The rows of the screen that show layout rows [top, top + height): every
// cell of the prompt and answer that falls in them, as the terminal holds
// it once they are written.
struct Frame {
  std::vector<FrameRow> rows;
  // Where the answer ends, when it ends before the last of the rows.
  std::optional<ScreenPoint> end;
};
Frame ComposeFrame(LineLayout& layout, std::string_view answer, std::size_t top,
                   std::size_t height);

}  // namespace ccommit
