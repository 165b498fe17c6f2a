#pragma once

#include <cstddef>
#include <string_view>

namespace ccommit {

// What a key press, or a run of typed or pasted text, asks the editor to do.
enum class KeyAction {
  kInsert,          // insert the bytes of the key as text
  kEnter,           // LF, CR or CR LF: the answer is complete
  kEraseBefore,     // DEL, Ctrl-H, the terminal's erase character
  kEraseAt,         // Delete
  kEndOrEraseAt,    // Ctrl-D, the terminal's end-of-file character
  kLeft,            // Left arrow, Ctrl-B
  kRight,           // Right arrow, Ctrl-F
  kHome,            // Home, Ctrl-A
  kEnd,             // End, Ctrl-E
  kEraseToStart,    // Ctrl-U, the terminal's kill character
  kEraseToEnd,      // Ctrl-K
  kEraseWordBefore, // Ctrl-W, the terminal's word-erase character
  kRedraw,          // Ctrl-L
  kIgnore,          // an escape sequence with no meaning here, consumed whole
  kNeedMore,        // the input ends inside a key: wait for the rest
};

struct DecodedKey {
  KeyAction action = KeyAction::kNeedMore;
  std::size_t length = 0;  // bytes of input the key takes
};

// The terminal's own editing characters (from its settings), which act as
// the keys they stand for in canonical mode. A value of -1 is none; only
// control characters are taken, so a setting of a printable character
// never stops it from being typed.
struct TerminalKeys {
  int erase = -1;
  int kill = -1;
  int word_erase = -1;
  int end_of_file = -1;
};

// Whether `byte` is a control byte (C0 or DEL): each is a key of its own,
// or begins one (ESC); never part of a run of text.
constexpr bool IsControlByte(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// Decodes the key at the front of the non-empty `input`. A run of text
// (anything but controls and ESC, invalid UTF-8 included) is one kInsert, so
// a paste is inserted in large pieces. Escape sequences (CSI, SS3, string
// sequences ended by ST or BEL, ESC and one character) are recognised whole;
// those the editor does not know are kIgnore. When `input` ends inside a
// sequence or a UTF-8 character and `more_may_come`, the answer is
// kNeedMore; otherwise what there is is taken as it is (a lone ESC is
// ignored, a cut character is inserted as its bytes).
DecodedKey DecodeKey(std::string_view input, const TerminalKeys& terminal, bool more_may_come);

// The rest of an escape sequence whose ESC came alone and was given up on
// (over a slow link, the rest may come late): when `input` starts with what
// would follow ESC in a CSI or SS3 sequence, the key that ESC and it make,
// with `length` counting `input`'s bytes only, or kNeedMore; otherwise a
// length of 0, and `input` is decoded as usual.
DecodedKey DecodeEscapeTail(std::string_view input, const TerminalKeys& terminal,
                            bool more_may_come);

}  // namespace ccommit
