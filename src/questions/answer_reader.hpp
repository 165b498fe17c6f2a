#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/output.hpp"
#include "questions/input_reader.hpp"

namespace ccommit {

// Where the questions get their answers: the line editor when standard
// input and standard output are a terminal that can show it (TERM set and
// not "dumb"), otherwise lines read from standard input exactly as they
// come. Chosen once per run; standard output is looked at only when input
// is a terminal and TERM is usable, so pipes and files cost nothing more.
class AnswerReader {
 public:
  struct Answer {
    std::string text;         // as typed or read, line end included if any
    bool input_over = false;  // no further answer can come from the input
    bool lost = false;        // the terminal went away before the answer was
                              // confirmed: nothing may be committed
  };

  static std::unique_ptr<AnswerReader> ForStandardStreams(Output& out);

  virtual ~AnswerReader() = default;
  // The answer to `prompt`, which the caller has written (not yet flushed)
  // from the start of a row.
  virtual Answer Read(std::string_view prompt) = 0;
};

// Lines from `reader`, which must outlive the result. At a terminal
// (`terminal`), an end of input is a keystroke that does not last, and the
// next question is asked again; a terminal that went away (its settings can
// no longer be read) loses the answer.
std::unique_ptr<AnswerReader> ReadLinesFrom(InputReader& reader, bool terminal);

}  // namespace ccommit
