#include "base/output.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace ccommit {
namespace {

// What a sequence of writes and flushes sends to a file, with a text put at
// the start of the tool's own row just before the last flush.
struct InsertCase {
  const char* name;
  std::vector<std::string> steps;  // texts written; "|" flushes
  bool inserted;
  std::string sent;
};

const InsertCase kInsertCases[] = {
    // Nothing of the tool's own on the row: text of someone else's may be there.
    {"nothing written yet", {}, false, ""},
    {"a row not begun here", {"prompt: "}, false, "prompt: "},
    {"a row begun here", {"list\n", "prompt: "}, true, "list\n<>prompt: "},
    {"a row begun here, some flushed", {"list\n", "|", "prompt: "}, true, "list\n<>prompt: "},
    {"the row's own text flushed", {"list\nprom", "|", "pt: "}, false, "list\nprompt: "},
    {"the last of several rows", {"a\nb\nc", "d: "}, true, "a\nb\n<>cd: "},
    {"a row just ended", {"a\n"}, true, "a\n<>"},
    {"a long text written through", {std::string(70000, 'x') + "\n", "p: "}, true,
     std::string(70000, 'x') + "\n<>p: "},
};

TEST(Output, PutsTextAtTheStartOfItsOwnRowOnly) {
  for (const InsertCase& c : kInsertCases) {
    SCOPED_TRACE(c.name);
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    {
      Output out(fileno(file));
      for (const std::string& step : c.steps) {
        if (step == "|")
          out.Flush();
        else
          out.Write(step);
      }
      EXPECT_EQ(out.InsertAtOwnRowStart("<>"), c.inserted);
    }
    std::string sent(c.sent.size() + 8, '\0');
    ::lseek(fileno(file), 0, SEEK_SET);
    sent.resize(static_cast<std::size_t>(::read(fileno(file), sent.data(), sent.size())));
    EXPECT_EQ(sent, c.sent);
    std::fclose(file);
  }
}

}  // namespace
}  // namespace ccommit
