#include "editor/key_decoder.hpp"

#include <string>

#include "text/utf8.hpp"

namespace ccommit {
namespace {

constexpr char kEscape = '\x1B';

// Longest escape sequence taken whole. Anything longer is not a key; its
// first part is dropped and the decoding goes on after it.
constexpr std::size_t kMaxSequence = 256;

unsigned char Byte(std::string_view input, std::size_t i) {
  return static_cast<unsigned char>(input[i]);
}

// The length of the valid but incomplete UTF-8 sequence that `tail` is, or 0.
std::size_t IncompleteCharacterLength(std::string_view tail) {
  for (std::size_t n = 1; n <= 3 && n <= tail.size(); ++n) {
    const std::size_t s = tail.size() - n;
    const auto lead = static_cast<unsigned char>(tail[s]);
    if ((lead & 0xC0) == 0x80) continue;
    const std::size_t expected = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 1;
    if (expected <= n || lead > 0xF4) return 0;
    // Could continuation bytes complete the bytes so far into a valid
    // character? After a lone lead byte the second byte's range may be
    // narrower than 80..BF (E0 A0.., ED ..9F, F0 90.., F4 ..8F): each kind
    // of second byte is tried.
    char probe[4] = {'\x80', '\x80', '\x80', '\x80'};
    for (std::size_t i = 0; i < n; ++i) probe[i] = tail[s + i];
    for (const char second : {'\x80', '\x90', '\xA0'}) {
      if (n == 1) probe[1] = second;
      if (DecodeUtf8(std::string_view(probe, expected)).length == expected) return n;
    }
    return 0;
  }
  return 0;
}

DecodedKey Take(KeyAction action, std::size_t length) { return {action, length}; }

// The numbers of a CSI sequence's parameters, e.g. "3" in ESC [ 3 ~ or "1"
// in ESC [ 1 ; 5 C; -1 when there is none or it is not a plain number.
int FirstParameter(std::string_view parameters) {
  int value = -1;
  for (char c : parameters) {
    if (c == ';') break;
    if (c < '0' || c > '9') return -1;
    value = (value < 0 ? 0 : value) * 10 + (c - '0');
    if (value > 1000) return -1;
  }
  return value;
}

KeyAction ControlSequenceAction(std::string_view parameters, char final_byte) {
  for (char c : parameters)
    if (!((c >= '0' && c <= '9') || c == ';')) return KeyAction::kIgnore;  // private or with intermediates
  switch (final_byte) {
    case 'C': return KeyAction::kRight;
    case 'D': return KeyAction::kLeft;
    case 'H': return KeyAction::kHome;
    case 'F': return KeyAction::kEnd;
    case '~':
      switch (FirstParameter(parameters)) {
        case 1: case 7: return KeyAction::kHome;
        case 4: case 8: return KeyAction::kEnd;
        case 3: return KeyAction::kEraseAt;
        default: return KeyAction::kIgnore;
      }
    default: return KeyAction::kIgnore;
  }
}

// ESC [ parameters intermediates final.
DecodedKey DecodeControlSequence(std::string_view input, bool more_may_come) {
  for (std::size_t i = 2; i < input.size() && i < kMaxSequence; ++i) {
    const unsigned char b = Byte(input, i);
    if (b >= 0x40 && b <= 0x7E) {
      // An X10 mouse report: ESC [ M and three bytes of button and position.
      if (b == 'M' && i == 2) {
        if (input.size() >= 6) return Take(KeyAction::kIgnore, 6);
        return more_may_come ? DecodedKey{} : Take(KeyAction::kIgnore, input.size());
      }
      // The Linux console's function keys: ESC [ [ A .. ESC [ [ E.
      if (b == '[' && i == 2) {
        if (input.size() > 3) return Take(KeyAction::kIgnore, IsControlByte(Byte(input, 3)) ? 3 : 4);
        return more_may_come ? DecodedKey{} : Take(KeyAction::kIgnore, 3);
      }
      return Take(ControlSequenceAction(input.substr(2, i - 2), static_cast<char>(b)), i + 1);
    }
    if (b < 0x20 || b > 0x7E) return Take(KeyAction::kIgnore, i);  // broken off
  }
  if (input.size() >= kMaxSequence) return Take(KeyAction::kIgnore, kMaxSequence);
  return more_may_come ? DecodedKey{} : Take(KeyAction::kIgnore, input.size());
}

// ESC O, parameters some terminals send for modified keys (ESC O 5 D), and
// a final character: the cursor keys in application mode.
DecodedKey DecodeSingleShift(std::string_view input, bool more_may_come) {
  std::size_t i = 2;
  while (i < input.size() && i < 8 && Byte(input, i) >= 0x30 && Byte(input, i) <= 0x3F) ++i;
  if (i == input.size()) return more_may_come ? DecodedKey{} : Take(KeyAction::kIgnore, i);
  const unsigned char b = Byte(input, i);
  if (b < 0x40 || b > 0x7E) return Take(KeyAction::kIgnore, i);  // broken off
  switch (b) {
    case 'C': return Take(KeyAction::kRight, i + 1);
    case 'D': return Take(KeyAction::kLeft, i + 1);
    case 'H': return Take(KeyAction::kHome, i + 1);
    case 'F': return Take(KeyAction::kEnd, i + 1);
    default: return Take(KeyAction::kIgnore, i + 1);
  }
}

// ESC ] (and ESC P, ESC X, ESC ^, ESC _) up to BEL or ST (ESC \).
DecodedKey DecodeString(std::string_view input, bool more_may_come) {
  for (std::size_t i = 2; i < input.size() && i < kMaxSequence; ++i) {
    if (input[i] == '\a') return Take(KeyAction::kIgnore, i + 1);
    if (input[i] == kEscape) {
      if (i + 1 == input.size()) break;
      return Take(KeyAction::kIgnore, input[i + 1] == '\\' ? i + 2 : i);
    }
  }
  if (input.size() >= kMaxSequence) return Take(KeyAction::kIgnore, kMaxSequence);
  return more_may_come ? DecodedKey{} : Take(KeyAction::kIgnore, input.size());
}

DecodedKey DecodeEscape(std::string_view input, bool more_may_come) {
  if (input.size() == 1) return more_may_come ? DecodedKey{} : Take(KeyAction::kIgnore, 1);
  const unsigned char b = Byte(input, 1);
  switch (b) {
    case '[': return DecodeControlSequence(input, more_may_come);
    case 'O': return DecodeSingleShift(input, more_may_come);
    case ']': case 'P': case 'X': case '^': case '_': return DecodeString(input, more_may_come);
    default: break;
  }
  if (b == static_cast<unsigned char>(kEscape)) return Take(KeyAction::kIgnore, 1);
  if (b >= 0x20 && b <= 0x2F) {  // ESC, intermediates, a final character
    for (std::size_t i = 2; i < input.size() && i < kMaxSequence; ++i) {
      const unsigned char c = Byte(input, i);
      if (c >= 0x30 && c <= 0x7E) return Take(KeyAction::kIgnore, i + 1);
      if (c < 0x20 || c > 0x7E) return Take(KeyAction::kIgnore, i);
    }
    if (input.size() >= kMaxSequence) return Take(KeyAction::kIgnore, kMaxSequence);
    return more_may_come ? DecodedKey{} : Take(KeyAction::kIgnore, input.size());
  }
  if (b < 0x80) return Take(KeyAction::kIgnore, 2);  // Alt and a key
  // Alt and a character outside ASCII: the whole character goes with it.
  const std::size_t length = DecodeUtf8(input.substr(1)).length;
  if (length > 0) return Take(KeyAction::kIgnore, 1 + length);
  if (more_may_come && IncompleteCharacterLength(input.substr(1)) == input.size() - 1)
    return {};
  return Take(KeyAction::kIgnore, 2);
}

bool Is(int terminal_char, unsigned char c) { return terminal_char >= 0 && terminal_char == c; }

}  // namespace

DecodedKey DecodeEscapeTail(std::string_view input, const TerminalKeys& terminal,
                            bool more_may_come) {
  if (input.empty() || (input[0] != '[' && input[0] != 'O')) return {KeyAction::kInsert, 0};
  std::string prefixed(1, kEscape);
  prefixed.append(input.substr(0, kMaxSequence - 1));
  // Taken only when whole: a tail cut short that no more can complete is
  // text after all.
  const DecodedKey key = DecodeKey(prefixed, terminal, true);
  if (key.action == KeyAction::kNeedMore)
    return more_may_come && input.size() < kMaxSequence ? key : DecodedKey{KeyAction::kInsert, 0};
  // "[a" or "Ok" typed after a stray Esc is text: a tail is a key the
  // editor knows, or a sequence with parameters.
  if (key.action == KeyAction::kIgnore && key.length <= 3) return {KeyAction::kInsert, 0};
  return {key.action, key.length - 1};
}

DecodedKey DecodeKey(std::string_view input, const TerminalKeys& terminal, bool more_may_come) {
  const unsigned char c = Byte(input, 0);
  if (c == static_cast<unsigned char>(kEscape)) return DecodeEscape(input, more_may_come);
  if (IsControlByte(c)) {
    // CR LF, as some terminals and pastes end a line, is one Enter.
    if (c == '\r') return Take(KeyAction::kEnter, input.size() > 1 && input[1] == '\n' ? 2 : 1);
    if (c == '\n') return Take(KeyAction::kEnter, 1);
    if (Is(terminal.erase, c)) return Take(KeyAction::kEraseBefore, 1);
    if (Is(terminal.kill, c)) return Take(KeyAction::kEraseToStart, 1);
    if (Is(terminal.word_erase, c)) return Take(KeyAction::kEraseWordBefore, 1);
    if (Is(terminal.end_of_file, c)) return Take(KeyAction::kEndOrEraseAt, 1);
    switch (c) {
      case 0x7F: case 0x08: return Take(KeyAction::kEraseBefore, 1);
      case 0x04: return Take(KeyAction::kEndOrEraseAt, 1);
      case 0x02: return Take(KeyAction::kLeft, 1);
      case 0x06: return Take(KeyAction::kRight, 1);
      case 0x01: return Take(KeyAction::kHome, 1);
      case 0x05: return Take(KeyAction::kEnd, 1);
      case 0x15: return Take(KeyAction::kEraseToStart, 1);
      case 0x0B: return Take(KeyAction::kEraseToEnd, 1);
      case 0x17: return Take(KeyAction::kEraseWordBefore, 1);
      case 0x0C: return Take(KeyAction::kRedraw, 1);
      default: return Take(KeyAction::kInsert, 1);  // kept as text, shown escaped
    }
  }
  std::size_t run = 1;
  while (run < input.size() && !IsControlByte(Byte(input, run))) ++run;
  if (run == input.size() && more_may_come) {
    // Keep a character that the input cuts in two for the next piece.
    run -= IncompleteCharacterLength(input.substr(0, run));
    if (run == 0) return {};
  }
  return Take(KeyAction::kInsert, run);
}

}  // namespace ccommit
