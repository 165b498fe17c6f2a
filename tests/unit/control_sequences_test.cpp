/*
 * Checks the control sequences that the editor writes, byte for byte. Constant, Counted and
 * BlankScreen wrap fixed sequences, append functions with a count and the blanking of a screen in
 * one function type, so that a single table and a single loop cover them all. Nothing is sent to a
 * terminal.
 */
#include "editor/control_sequences.hpp"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace ccommit {
namespace {

// Terminals know a sequence by its exact bytes: each name must stand for
// the bytes that the standards give it.
struct SequenceCase {
  const char* name;
  std::function<std::string()> written;
  std::string_view expected;
};

// The lambda holds a view and copies the bytes only when called, so what it views must outlive the
// table.
std::function<std::string()> Constant(std::string_view sequence) {
  return [sequence] { return std::string(sequence); };
}

// Each call appends to a fresh string, so the result is exactly what the function added, and a
// count of 0 can be seen to add nothing.
std::function<std::string()> Counted(void (*append)(std::string&, std::size_t), std::size_t n) {
  return [append, n] {
    std::string out;
    append(out, n);
    return out;
  };
}

std::function<std::string()> BlankScreen(std::size_t rows) {
  return [rows] {
    std::string out;
    AppendBlankScreen(out, rows);
    return out;
  };
}

// A count of 1 is left out because it is the default: up 1 is ESC [ A, up 12 is ESC [ 12 A. A
// count of 0 must write nothing, since terminals take a parameter of 0 as 1 and would still move.
// Blanking three rows takes three erasures but two moves down, then goes home.
const SequenceCase kSequenceCases[] = {
    {"DSR 6", Constant(kCursorPositionRequest), "\x1b[6n"},
    {"DECRQM 2027", Constant(kGraphemeClusterModeRequest), "\x1b[?2027$p"},
    {"DA1", Constant(kDeviceAttributesRequest), "\x1b[c"},
    {"EL 0", Constant(kEraseToEndOfLine), "\x1b[K"},
    {"EL 2", Constant(kEraseLine), "\x1b[2K"},
    {"ED 0", Constant(kEraseToEndOfScreen), "\x1b[J"},
    {"ED 2", Constant(kEraseScreen), "\x1b[2J"},
    {"ECH 1", Constant(kEraseCharacter), "\x1b[X"},
    {"CUP home", Constant(kCursorHome), "\x1b[H"},
    {"SGR 7", Constant(kReverseVideo), "\x1b[7m"},
    {"SGR 27", Constant(kNormalVideo), "\x1b[27m"},
    {"CUU 1, the count left out", Counted(AppendCursorUp, 1), "\x1b[A"},
    {"CUU 12", Counted(AppendCursorUp, 12), "\x1b[12A"},
    {"CUU 0 writes nothing", Counted(AppendCursorUp, 0), ""},
    {"CUD 3", Counted(AppendCursorDown, 3), "\x1b[3B"},
    {"CUD 0 writes nothing", Counted(AppendCursorDown, 0), ""},
    {"CUF 1", Counted(AppendCursorForward, 1), "\x1b[C"},
    {"CUF 80", Counted(AppendCursorForward, 80), "\x1b[80C"},
    {"CUF 0 writes nothing", Counted(AppendCursorForward, 0), ""},
    {"CUB 2", Counted(AppendCursorBack, 2), "\x1b[2D"},
    {"CUB 0 writes nothing", Counted(AppendCursorBack, 0), ""},
    {"ICH 1", Counted(AppendInsertCharacters, 1), "\x1b[@"},
    {"ICH 16", Counted(AppendInsertCharacters, 16), "\x1b[16@"},
    {"DCH 1", Counted(AppendDeleteCharacters, 1), "\x1b[P"},
    {"DCH 4", Counted(AppendDeleteCharacters, 4), "\x1b[4P"},
    {"IL 1", Counted(AppendInsertLines, 1), "\x1b[L"},
    {"IL 5", Counted(AppendInsertLines, 5), "\x1b[5L"},
    {"DL 1", Counted(AppendDeleteLines, 1), "\x1b[M"},
    {"DL 23", Counted(AppendDeleteLines, 23), "\x1b[23M"},
    {"clear screen: CUP home, ED 2",
     [] {
       std::string out;
       AppendClearScreen(out);
       return out;
     },
     "\x1b[H\x1b[2J"},
    {"blank screen of one row", BlankScreen(1), "\x1b[H\x1b[2K\x1b[H"},
    {"blank screen of three rows: EL 2 on each, CUD between", BlankScreen(3),
     "\x1b[H\x1b[2K\x1b[B\x1b[2K\x1b[B\x1b[2K\x1b[H"},
};

TEST(ControlSequences, AreTheStandardBytes) {
  for (const SequenceCase& c : kSequenceCases) {
    // Names the row in a failure, as the loop runs them all inside one test.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.written(), c.expected);
  }
}

}  // namespace
}  // namespace ccommit
