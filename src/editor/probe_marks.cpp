#include "editor/probe_marks.hpp"

#include <unistd.h>

#include <chrono>

namespace ccommit {
namespace {

// Spreads every bit of `x` over the whole result (SplitMix64's finalizer),
// so that runs whose ids or start times differ a little pick unrelated
// marks.
std::uint64_t Mix(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  x ^= x >> 31;
  return x;
}

std::uint64_t RunSeed() {
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  const auto process = static_cast<std::uint64_t>(::getpid());
  return Mix(static_cast<std::uint64_t>(ticks)) ^ Mix(process + 0x9e3779b97f4a7c15ULL);
}

}  // namespace

ProbeMarks ProbeMarksFrom(std::uint64_t seed) {
  const std::uint64_t mixed = Mix(seed);
  constexpr std::uint64_t kColumns = ProbeMarks::kMarkColumns;
  ProbeMarks marks;
  marks.start = ProbeMarks::kFirstMarkColumn + static_cast<std::size_t>(mixed % kColumns);
  marks.end = ProbeMarks::kFirstMarkColumn + static_cast<std::size_t>((mixed / kColumns) % kColumns);
  return marks;
}

ProbeMarks RunProbeMarks() {
  static const ProbeMarks marks = ProbeMarksFrom(RunSeed());
  return marks;
}

}  // namespace ccommit
