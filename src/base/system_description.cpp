/*
 * Turns errno values and signal numbers into lower-case words for messages. Errno texts come from
 * strerror and are lowered byte by byte; signal texts come from a fixed table, with composed texts
 * for real-time signals and for numbers the table lacks.
 */
#include "base/system_description.hpp"

#include <cctype>
#include <csignal>
#include <cstring>
#include <string_view>

namespace ccommit {
namespace {

std::string LowerCase(std::string_view text) {
  std::string lower(text);
  // tolower is defined only for EOF and unsigned char values, so a negative char, such as a byte
  // of a UTF-8 text, must be cast first.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

struct SignalText {
  int signal_number;
  const char* text;
};

// The descriptions, in the words of the GNU C library, for every system:
// strsignal's own texts differ between C libraries ("Aborted" and "Abort
// trap"), and macOS's add the number (": 9").
constexpr SignalText kSignalTexts[] = {
    {SIGHUP, "hangup"},
    {SIGINT, "interrupt"},
    {SIGQUIT, "quit"},
    {SIGILL, "illegal instruction"},
    {SIGTRAP, "trace/breakpoint trap"},
    {SIGABRT, "aborted"},
    {SIGBUS, "bus error"},
    {SIGFPE, "floating point exception"},
    {SIGKILL, "killed"},
    {SIGUSR1, "user defined signal 1"},
    {SIGSEGV, "segmentation fault"},
    {SIGUSR2, "user defined signal 2"},
    {SIGPIPE, "broken pipe"},
    {SIGALRM, "alarm clock"},
    {SIGTERM, "terminated"},
    {SIGCHLD, "child exited"},
    {SIGCONT, "continued"},
    {SIGSTOP, "stopped (signal)"},
    {SIGTSTP, "stopped"},
    {SIGTTIN, "stopped (tty input)"},
    {SIGTTOU, "stopped (tty output)"},
    {SIGURG, "urgent i/o condition"},
    {SIGXCPU, "cpu time limit exceeded"},
    {SIGXFSZ, "file size limit exceeded"},
    {SIGVTALRM, "virtual timer expired"},
    {SIGPROF, "profiling timer expired"},
    {SIGWINCH, "window changed"},
    {SIGSYS, "bad system call"},
#ifdef SIGSTKFLT
    {SIGSTKFLT, "stack fault"},
#endif
#ifdef SIGIO
    {SIGIO, "i/o possible"},
#endif
#ifdef SIGPWR
    {SIGPWR, "power failure"},
#endif
#ifdef SIGEMT
    {SIGEMT, "emt trap"},
#endif
#ifdef SIGINFO
    {SIGINFO, "information request"},
#endif
#ifdef SIGTHR
    {SIGTHR, "thread scheduler"},
#endif
#ifdef SIGLIBRT
    {SIGLIBRT, "real-time library"},
#endif
};

}  // namespace

// strerror may reuse its buffer on a later call; LowerCase copies the text into a string of its
// own at once.
std::string DescribeErrno(int error) { return LowerCase(std::strerror(error)); }

std::string DescribeSignal(int signal_number) {
  // Where two names share a number, the first listed gives the text.
  for (const SignalText& known : kSignalTexts)
    if (known.signal_number == signal_number) return known.text;
#if defined(SIGRTMIN) && defined(SIGRTMAX)
  // SIGRTMIN need not be a compile-time constant, so this range is tested here instead of being
  // listed in the constexpr table. With SIGRTMIN at 34, signal 36 gives "real-time signal 2".
  if (signal_number >= SIGRTMIN && signal_number <= SIGRTMAX)
    return "real-time signal " + std::to_string(signal_number - SIGRTMIN);
#endif
  return "signal " + std::to_string(signal_number);
}

}  // namespace ccommit
