// The line editor's session step on any sequence of events, drawn on the
// test terminal: the first two bytes choose the terminal's width and
// height, the rest are the terminal's input, cut into reads anywhere, with
// resizes and the time passing among them. Ctrl-] and two bytes resize the
// terminal, whose report of the cursor comes at once, 150 ms late, or 400
// ms late, past the editor's wait for it, as the second byte says; Ctrl-\
// and a byte let that many times 4 ms pass; Ctrl-^ and a byte cut the reads
// (that many bytes, at most 64, go in one read). Checked after every step:
// what is written is valid
// UTF-8 with no raw control other than ESC, CR and LF; whenever the step
// has drawn (no resize report due), the rows of the test terminal from the
// prompt's first one show the prompt and answer as the terminal shows them
// written out plainly, with the cursor where the next key acts. At Enter,
// the history and the screen hold the prompt and the answer once, as echo
// leaves them; at the end of input, the prompt shows with the cursor after
// it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/key_decoder.hpp"
#include "editor/session_step.hpp"
#include "fuzz_support.hpp"
#include "screen_checks.hpp"

namespace {

using ccommit::SessionEvent;
using ccommit::SessionStep;
using Kind = SessionEvent::Kind;

constexpr char kResize = 0x1D;  // Ctrl-]
constexpr char kTimePasses = 0x1C;  // Ctrl-backslash
constexpr char kCutRead = 0x1E;  // Ctrl-^
constexpr std::string_view kCursorPositionRequest = "\x1b[6n";

class Session {
 public:
  Session(std::size_t width, std::size_t height)
      : terminal_(width, height, {}, fuzz::TmuxKeepingNoClearedScreen()), width_(width) {
    for (const std::string& line : fuzz::kEarlier) terminal_.Feed(line + "\r\n");
    terminal_.Feed(fuzz::kPrompt);
    above_ = terminal_.History();
    if (above_.size() < fuzz::kEarlier.size()) above_ = fuzz::kEarlier;
    step_.BeginAnswer(fuzz::kPrompt, {width, height});
  }

  // Whether the answer ended.
  bool Read(std::string_view bytes) {
    // Ctrl-L draws from the screen's top: the prompt's rows that writing it
    // scrolled off may be in the history once more.
    if (bytes.find('\x0c') != std::string_view::npos) redrawn_ = true;
    return Feed({.kind = Kind::kBytes, .bytes = bytes});
  }

  bool Resize(std::size_t width, std::size_t height, int report) {
    terminal_.Resize(width, height);
    width_ = width;
    above_ = fuzz::AboveAfterResize(terminal_);
    redrawn_ = true;
    report_ = report;
    return Feed({.kind = Kind::kResized, .size = {width, height}});
  }

  bool Pass(int milliseconds) {
    const SessionStep::TimePoint until = now_ + std::chrono::milliseconds(milliseconds);
    while (deadline_ && *deadline_ <= until) {
      now_ = *deadline_;
      if (Feed({.kind = Kind::kTime})) return true;
    }
    now_ = until;
    return false;
  }

  void End() {
    if (Pass(100000)) return;
    FUZZ_CHECK(Read("\r"));
  }

 private:
  bool Feed(const SessionEvent& event) {
    SessionStep::Result result = step_.Feed(event, now_);
    std::string& out = result.write;
    fuzz::CheckOutput(out);
    bool asked = false;
    for (std::size_t at; (at = out.find(kCursorPositionRequest)) != std::string::npos;) {
      out.erase(at, kCursorPositionRequest.size());
      asked = true;
    }
    terminal_.Feed(out);
    deadline_ = result.deadline;
    if (result.answer) {
      // Enter ends the line as echo does; the end of input (Ctrl-D on an
      // empty answer) leaves the cursor after the prompt, where it was.
      if (result.answer->end == ccommit::EditedAnswer::End::kEnter)
        fuzz::CheckFinished(terminal_, step_.answer(), width_, redrawn_ ? above_ : fuzz::kEarlier);
      else
        fuzz::CheckScreen(terminal_, step_.answer(), width_, above_);
      return true;
    }
    if (!step_.drawing_held()) fuzz::CheckScreen(terminal_, step_.answer(), width_, above_);
    if (asked && report_ == 0) return Read(Report());
    if (asked && report_ > 0) return Pass(report_ == 1 ? 150 : 400) || Read(Report());
    return false;
  }

  // The terminal's report of where its cursor is.
  std::string Report() const {
    return "\x1b[" + std::to_string(terminal_.cursor_row() + 1) + ";" +
           std::to_string(terminal_.cursor_column() + 1) + "R";
  }

  // In tmux, as the test terminal draws.
  SessionStep step_{ccommit::TerminalKeys{}, ccommit::TerminalEnvironment{.tmux = "/tmp/tmux"}};
  fuzz::VirtualTerminal terminal_;
  std::size_t width_;
  std::vector<std::string> above_;
  bool redrawn_ = false;
  // How the next resize's report comes: 0 at once, 1 in its time but late,
  // 2 after its wait (a key then).
  int report_ = 0;
  SessionStep::TimePoint now_{};
  std::optional<SessionStep::TimePoint> deadline_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  Session session(2 + data[0] % 80, 1 + data[1] % 30);
  std::string_view input(reinterpret_cast<const char*>(data + 2), size - 2);
  std::size_t cut = 64;
  while (!input.empty()) {
    const char first = input[0];
    if (first == kResize || first == kTimePasses || first == kCutRead) {
      const std::size_t needs = first == kResize ? 3 : 2;
      if (input.size() < needs) break;
      const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(input[i]); };
      bool ended = false;
      if (first == kResize)
        ended = session.Resize(2 + byte(1) % 80, 1 + byte(2) % 30, byte(2) % 3);
      else if (first == kTimePasses)
        ended = session.Pass(4 * byte(1));
      else
        cut = 1 + byte(1) % 64;
      input.remove_prefix(needs);
      if (ended) return 0;
      continue;
    }
    // One read: up to `cut` bytes, and never past a control byte, as the
    // editor reads the terminal.
    std::size_t length = 0;
    while (length < input.size() && length < cut) {
      const char c = input[length++];
      if (c == kResize || c == kTimePasses || c == kCutRead) {
        --length;
        break;
      }
      if (ccommit::IsControlByte(static_cast<unsigned char>(c))) break;
    }
    if (length == 0) break;
    if (session.Read(input.substr(0, length))) return 0;
    input.remove_prefix(length);
  }
  session.End();
  return 0;
}
