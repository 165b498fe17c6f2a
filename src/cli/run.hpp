#pragma once

namespace ccommit {

// One whole run of the tool: the command line, then the developer screen or
// the questions, the message and the commit. Returns the exit status: 0 when
// git made the commit (or after help or the developer screen), 1 when no
// commit was made, 2 for a rejected command line.
int Run(int argc, char** argv);

}  // namespace ccommit
