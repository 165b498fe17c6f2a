#pragma once

#include <csignal>
#include <vector>

namespace ccommit {

// The highest signal number of this system, real-time signals included.
int HighestSignal();

// Remembers which signals the tool was started with ignored: the caller's
// choice, which the tool's own children get back. Called first thing, before
// the tool changes any disposition.
void NoteSignalsIgnoredAtStart();

// Whether `signal_number` was ignored when the tool started. Before
// NoteSignalsIgnoredAtStart has run, no signal counts as ignored.
bool IgnoredAtStart(int signal_number);

// The asynchronous signals whose default action ends the process: HUP, INT,
// QUIT, TERM, ALRM, USR1, USR2, VTALRM, PROF, XCPU, XFSZ, and where the
// system has them and they end a process there, POLL, STKFLT, PWR, LOST and
// the real-time signals. Faults (SEGV, BUS, ...), which a handler cannot
// mend, are not among them.
const std::vector<int>& TerminatingSignals();

// The signals whose default action ends the process with a core: ABRT, BUS,
// FPE, ILL, SEGV, SYS, TRAP, and EMT where the system has it. Sent by kill,
// or raised by the tool itself (abort, a fault).
const std::vector<int>& CoreDumpingSignals();

// Every signal whose default action ends the process and that an
// application may handle: TerminatingSignals and CoreDumpingSignals. Those
// that a system keeps for its own libraries (FreeBSD's SIGTHR and SIGLIBRT;
// glibc's two below SIGRTMIN) are left out, as are SIGKILL and SIGSTOP.
const std::vector<int>& FatalSignals();

// Holds the terminating signals back for its lifetime, so that a resource
// and its clean-up on a signal come into being (or go) with no signal in
// between. One that arrives meanwhile is delivered when the hold ends.
class HoldTerminatingSignals {
 public:
  HoldTerminatingSignals();
  ~HoldTerminatingSignals();
  HoldTerminatingSignals(const HoldTerminatingSignals&) = delete;
  HoldTerminatingSignals& operator=(const HoldTerminatingSignals&) = delete;

 private:
  sigset_t previous_;
};

// Ignores one signal for its lifetime, then puts back what was there.
class IgnoreSignal {
 public:
  explicit IgnoreSignal(int signal_number);
  ~IgnoreSignal();
  IgnoreSignal(const IgnoreSignal&) = delete;
  IgnoreSignal& operator=(const IgnoreSignal&) = delete;

 private:
  int signal_number_;
  struct sigaction previous_;
};

}  // namespace ccommit
