/*
 * Runs a command in a tmux server of its own and lets a test type into it, read its screen and
 * wait for its end. Start hands the command to a small shell script, which records the process id,
 * the terminal's modes before and after, and the exit status as files in scratch_. Screen contents
 * and the tty's name are asked of tmux through Tmux, while Ended, WaitForPid and the saved modes
 * rely on those files. The waits poll until their deadline and then add a test failure. Start must
 * come before anything that talks to the server, and the destructor takes the server down.
 */
#include "e2e/tmux_terminal.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace ccommit::e2e {
namespace {

using Clock = std::chrono::steady_clock;

// Waits between two looks at the screen while waiting for a state: short at
// first, longer as the wait goes on, so that a long wait costs the machine
// little.
class Poller {
 public:
  void Pause() {
    // The pauses are 5, 10, 20, 40 and 80 ms, then 160 ms each time.
    std::this_thread::sleep_for(pause_);
    pause_ = std::min(pause_ * 2, std::chrono::milliseconds(160));
  }

 private:
  std::chrono::milliseconds pause_{5};
};

TmuxTerminal::Rows SplitRows(const std::string& text) {
  TmuxTerminal::Rows rows;
  std::size_t start = 0;
  // Empty rows are kept, but a final line feed adds none: "a\n\nb\n" gives "a", "" and "b".
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    rows.push_back(text.substr(start, end - start));
  if (start < text.size()) rows.push_back(text.substr(start));
  return rows;
}

// The content of a file, "" when there is none.
std::string ReadIfThere(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 ? testing_support::ReadFile(path) : "";
}

// Stands between the pane and the command (see Start). The command's own
// process id is that of the inner shell, which replaces itself with it.
constexpr char kRunScript[] = R"(dir=$1
shift
trap : INT QUIT TERM HUP
ulimit -c 0
stty -g >"$dir/modes-before"
sh -c 'echo $$ >"$0/pid.new" && mv "$0/pid.new" "$0/pid" && exec "$@"' "$dir" "$@"
status=$?
stty -g >"$dir/modes-after"
echo "$status" >"$dir/status.new" && mv "$dir/status.new" "$dir/status"
)";

}  // namespace

std::string TmuxTerminal::Program() {
  const char* path = std::getenv("PATH");
  std::string directories = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  for (;;) {
    std::size_t end = directories.find(':', start);
    std::string directory = directories.substr(start, end - start);
    // An empty entry in PATH stands for the current directory, as it does for the shell.
    std::string candidate = (directory.empty() ? std::string(".") : directory) + "/tmux";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    if (end == std::string::npos) return "";
    start = end + 1;
  }
}

TmuxTerminal::TmuxTerminal() : program_(Program()), socket_(scratch_ / "tmux.socket") {}

TmuxTerminal::~TmuxTerminal() {
  // Without a Start there is no server to stop, as when the test was skipped for want of tmux.
  if (!started_) return;
  // A command that outlived its test does not outlive the test run.
  if (!Ended()) {
    std::string pid = ReadIfThere(scratch_ / "pid");
    // An empty text would become process id 0, and kill would then hit the test's own process
    // group.
    if (!pid.empty()) ::kill(static_cast<pid_t>(std::atol(pid.c_str())), SIGKILL);
  }
  Tmux({"kill-server"});
}

// `arguments` must name a tmux command first. The socket in scratch_ and the empty configuration
// keep the user's own server and settings out of it. LC_ALL and LC_CTYPE are unset because they
// would override the UTF-8 LANG.
RunResult TmuxTerminal::Tmux(const std::vector<std::string>& arguments) const {
  RunSpec spec;
  spec.program = program_;
  spec.argv0 = "tmux";
  spec.arguments = {"-u", "-S", socket_, "-f", "/dev/null"};
  spec.arguments.insert(spec.arguments.end(), arguments.begin(), arguments.end());
  // The test may itself run inside tmux; this server is another one.
  spec.environment = {{"TMUX", std::nullopt},
                      {"LC_ALL", std::nullopt},
                      {"LC_CTYPE", std::nullopt},
                      {"LANG", "C.UTF-8"}};
  RunResult result = RunTool(spec);
  // kill-server may find the server already gone, so its failure is not reported.
  if (result.exit_code != 0 && arguments.front() != "kill-server")
    ADD_FAILURE() << "tmux " << arguments.front() << " failed: " << result.err;
  return result;
}

std::string TmuxTerminal::Query(const std::string& format) const {
  std::string value = Tmux({"display-message", "-p", format}).out;
  while (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}

void TmuxTerminal::Start(const std::vector<std::string>& command,
                         const std::map<std::string, std::string>& environment, int columns,
                         int rows) {
  // One call: the server, its options, the session with its command.
  std::vector<std::string> arguments = {"start-server", ";"};
  // These come before new-session, since a pane takes its history limit when it is created.
  // Without the status line the pane has all the rows, and remain-on-exit keeps the screen
  // readable after the command has ended.
  const std::pair<const char*, const char*> options[] = {
      {"status", "off"}, {"remain-on-exit", "on"}, {"history-limit", "100000"}};
  for (const auto& [option, value] : options)
    arguments.insert(arguments.end(), {"set-option", "-g", option, value, ";"});
  arguments.insert(arguments.end(), {"new-session", "-d", "-x", std::to_string(columns), "-y",
                                     std::to_string(rows), "--", "/usr/bin/env", "-i"});
  for (const auto& [name, value] : environment) arguments.push_back(name + "=" + value);
  // The script traps signals with `:` instead of ignoring them: it survives to save the modes and
  // status, while the command starts with the default handling, which an ignored signal would not
  // give it.
  scratch_.WriteFile("run.sh", kRunScript);
  arguments.insert(arguments.end(), {"/bin/sh", scratch_ / "run.sh", scratch_.path()});
  arguments.insert(arguments.end(), command.begin(), command.end());
  // Set before the call, so that the destructor cleans up even when the call fails halfway.
  started_ = true;
  Tmux(arguments);
}

// With -l the text is typed letter by letter even if it spells a key's name, such as "Enter";
// after -- it may begin with a dash.
void TmuxTerminal::Type(const std::string& text) const { Tmux({"send-keys", "-l", "--", text}); }

void TmuxTerminal::Press(const std::string& key, int times) const {
  std::vector<std::string> arguments = {"send-keys"};
  for (int i = 0; i < times; ++i) arguments.push_back(key);
  Tmux(arguments);
}

void TmuxTerminal::Paste(const std::string& text) const {
  scratch_.WriteFile("paste", text);
  Tmux({"load-buffer", "-b", "paste", scratch_ / "paste"});
  // tmux sends the buffer's line feeds as carriage returns, as Enter would, and without -p it adds
  // no bracketed-paste codes. -d drops the buffer afterwards.
  Tmux({"paste-buffer", "-d", "-b", "paste"});
}

void TmuxTerminal::Resize(int columns, int rows) const {
  Tmux({"resize-window", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

TmuxTerminal::Rows TmuxTerminal::Screen() const {
  return SplitRows(Tmux({"capture-pane", "-p"}).out);
}

TmuxTerminal::Rows TmuxTerminal::History() const {
  // `-S -` starts at the oldest line kept, so rows scrolled off the screen are included.
  return SplitRows(Tmux({"capture-pane", "-p", "-S", "-"}).out);
}

std::pair<int, int> TmuxTerminal::Cursor() const {
  std::string where = Query("#{cursor_x} #{cursor_y}");
  std::size_t space = where.find(' ');
  // An answer without a space is no position, as when the query failed.
  if (space == std::string::npos) return {-1, -1};
  return {std::atoi(where.c_str()), std::atoi(where.c_str() + space + 1)};
}

std::optional<termios> TmuxTerminal::Modes() const {
  std::string tty = Query("#{pane_tty}");
  // O_NOCTTY keeps the pane's terminal from becoming the test's controlling terminal.
  int fd = ::open(tty.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  termios modes;
  bool read = ::tcgetattr(fd, &modes) == 0;
  ::close(fd);
  if (!read) return std::nullopt;
  return modes;
}

// The status file is moved into place whole and after modes-after is written, so once this gives a
// value ModesAfter is complete. A command ended by a signal gives 128 plus its number, so 130 for
// SIGINT.
std::optional<int> TmuxTerminal::Ended() const {
  std::string status = ReadIfThere(scratch_ / "status");
  if (status.empty()) return std::nullopt;
  return std::atoi(status.c_str());
}

pid_t TmuxTerminal::WaitForPid() const {
  if (!WaitForFile(scratch_ / "pid")) return -1;
  // The id is written just before the inner shell replaces itself, so wait for some output of the
  // command before signalling it.
  return static_cast<pid_t>(std::atol(testing_support::ReadFile(scratch_ / "pid").c_str()));
}

std::string TmuxTerminal::ModesBefore() const { return ReadIfThere(scratch_ / "modes-before"); }

std::string TmuxTerminal::ModesAfter() const { return ReadIfThere(scratch_ / "modes-after"); }

bool TmuxTerminal::WaitFor(const std::string& what, const std::function<bool(const Rows&)>& ready,
                           int seconds) const {
  auto deadline = Clock::now() + std::chrono::seconds(seconds);
  Poller poller;
  for (;;) {
    // The screen is looked at before the clock, so `ready` is tried at least once, and once more
    // after the last pause.
    Rows rows = Screen();
    if (ready(rows)) return true;
    if (Clock::now() > deadline) {
      ADD_FAILURE() << "waited " << seconds << " s for " << what << "; the screen:\n" << Show(rows);
      return false;
    }
    poller.Pause();
  }
}

bool TmuxTerminal::WaitForText(const std::string& text, int seconds) const {
  return WaitFor(
      "\"" + text + "\"",
      [&](const Rows& rows) {
        // Rows are searched one by one, so a text that wraps is not found; use a piece that fits
        // on one row.
        for (const std::string& row : rows)
          if (row.find(text) != std::string::npos) return true;
        return false;
      },
      seconds);
}

std::optional<int> TmuxTerminal::WaitForEnd(int seconds) const {
  auto deadline = Clock::now() + std::chrono::seconds(seconds);
  Poller poller;
  for (;;) {
    // This tests whether there is a status, not its value, so an exit status of 0 ends the wait
    // too.
    if (std::optional<int> status = Ended()) return status;
    if (Clock::now() > deadline) {
      ADD_FAILURE() << "waited " << seconds << " s for the program to end; the screen:\n"
                    << Show(Screen());
      return std::nullopt;
    }
    poller.Pause();
  }
}

bool TmuxTerminal::WaitForCanonical(bool canonical, int seconds) const {
  auto deadline = Clock::now() + std::chrono::seconds(seconds);
  Poller poller;
  for (;;) {
    std::optional<termios> modes = Modes();
    // Modes that could not be read count as neither state, and the wait goes on.
    if (modes && ((modes->c_lflag & ICANON) != 0) == canonical) return true;
    if (Clock::now() > deadline) {
      ADD_FAILURE() << "waited " << seconds << " s for the terminal to be "
                    << (canonical ? "in" : "out of") << " canonical mode; the screen:\n"
                    << Show(Screen());
      return false;
    }
    poller.Pause();
  }
}

std::string TmuxTerminal::Show(const Rows& rows) {
  std::string shown;
  // The bar marks where each row starts, so leading blanks and empty rows can be seen.
  for (const std::string& row : rows) shown += "  |" + row + "\n";
  return shown;
}

}  // namespace ccommit::e2e
