/*
 * Turns a line, read plainly or edited at a terminal, into an Answer for the questions. Two
 * readers stand behind one interface, and the factory picks one from what the standard streams
 * are. Each translates the way its line ended into flags, and lost is never set without
 * input_over.
 */
#include "questions/answer_reader.hpp"

#include <cstdlib>
#include <termios.h>
#include <unistd.h>

#include "editor/line_editor.hpp"

namespace ccommit {
namespace {

class LineAnswers final : public AnswerReader {
 public:
  LineAnswers(InputReader& reader, bool terminal) : reader_(reader), terminal_(terminal) {}
  LineAnswers(std::unique_ptr<InputReader> reader, bool terminal)
      : LineAnswers(*reader, terminal) {
    // Moving the pointer leaves the InputReader at its address, so reader_, bound to it by the
    // delegated constructor, stays valid.
    owned_ = std::move(reader);
  }

  Answer Read(std::string_view) override {
    InputReader::Line line = reader_.ReadLine();
    Answer answer{std::move(line.text)};
    switch (line.end) {
      case InputReader::LineEnd::kNewLine: break;
      case InputReader::LineEnd::kEndOfInput:
        // A pipe at its end gives input_over without lost; Ctrl-D at a live terminal sets neither,
        // as tcgetattr still succeeds.
        answer.input_over = !terminal_ || HungUp();
        answer.lost = terminal_ && answer.input_over;
        break;
      case InputReader::LineEnd::kReadFailed:
        answer.input_over = true;
        answer.lost = terminal_;
        break;
    }
    return answer;
  }

 private:
  // A terminal that hung up reads as an end of input again and again; its
  // settings can no longer be read.
  bool HungUp() const {
    termios settings;
    return ::tcgetattr(reader_.fd(), &settings) != 0;
  }

  InputReader& reader_;
  std::unique_ptr<InputReader> owned_;
  bool terminal_;
};

class EditedAnswers final : public AnswerReader {
 public:
  explicit EditedAnswers(std::unique_ptr<LineEditor> editor) : editor_(std::move(editor)) {}

  Answer Read(std::string_view prompt) override {
    EditedAnswer edited = editor_->ReadLine(prompt);
    Answer answer{std::move(edited.text)};
    // For any other end the text is kept and both flags stay false.
    if (edited.end == EditedAnswer::End::kHangUp) {
      answer.text.clear();  // never confirmed
      answer.input_over = answer.lost = true;
    }
    return answer;
  }

 private:
  std::unique_ptr<LineEditor> editor_;
};

}  // namespace

std::unique_ptr<AnswerReader> ReadLinesFrom(InputReader& reader, bool terminal) {
  return std::make_unique<LineAnswers>(reader, terminal);
}

std::unique_ptr<AnswerReader> AnswerReader::ForStandardStreams(Output& out) {
  const bool input_is_terminal = ::isatty(STDIN_FILENO) == 1;
  if (input_is_terminal && UsableTerm(std::getenv("TERM")) && ::isatty(STDOUT_FILENO) == 1) {
    // When no editor opens, control falls through to plain lines, still under the terminal's rules
    // for an end of input.
    if (std::unique_ptr<LineEditor> editor = LineEditor::Open(STDIN_FILENO, STDOUT_FILENO, out))
      return std::make_unique<EditedAnswers>(std::move(editor));
  }
  return std::make_unique<LineAnswers>(std::make_unique<InputReader>(STDIN_FILENO, out),
                                       input_is_terminal);
}

}  // namespace ccommit
