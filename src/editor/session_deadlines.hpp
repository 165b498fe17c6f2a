#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <optional>

namespace ccommit {

// The moments the line editor's session waits for, by name, and the
// earliest of them: the time until which the loop around the session may
// wait for input before it must tell the session the time.
class SessionDeadlines {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  enum Name : std::size_t {
    // The rest of a key cut short (an escape sequence, a character, or a
    // reply coming in pieces): when it passes, what came is taken as it is.
    kKeyRest,
    // After a lone ESC given up on, how long a late rest of its sequence is
    // still that key. Nothing happens when it passes: it wakes no one.
    kLateTail,
    // After a resize, the terminal's report of where its cursor went.
    kResizeReport,
    // The replies due, which a Ctrl-Z waits for before the tool stops.
    kStopAfterReplies,
    // The end of the wait for a resize's position report that holds up the
    // next part of the width probe (probe_parts.hpp).
    kProbeParts,
    kCount,
  };

  void Set(Name name, TimePoint at) { at_[name] = at; }
  void Clear(Name name) { at_[name].reset(); }
  bool IsSet(Name name) const { return at_[name].has_value(); }
  const std::optional<TimePoint>& At(Name name) const { return at_[name]; }
  // Whether `name` is set and has passed at `now`.
  bool Passed(Name name, TimePoint now) const { return at_[name] && now >= *at_[name]; }

  // The earliest deadline that wakes the session; none when nothing but
  // input or a signal can change what it does.
  std::optional<TimePoint> Earliest() const {
    std::optional<TimePoint> earliest;
    for (std::size_t i = 0; i < kCount; ++i) {
      if (i == kLateTail || !at_[i]) continue;
      earliest = earliest ? std::min(*earliest, *at_[i]) : *at_[i];
    }
    return earliest;
  }

 private:
  std::array<std::optional<TimePoint>, kCount> at_;
};

}  // namespace ccommit
