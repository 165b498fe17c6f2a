#pragma once

#include <string>

namespace ccommit {

// The system's description of an errno value, in lower case
// ("no such file or directory").
std::string DescribeErrno(int error);

// The description of a signal, in lower case and the same on every system
// ("interrupt", "killed", "real-time signal 2"), or "signal N" for one it
// does not know.
std::string DescribeSignal(int signal_number);

}  // namespace ccommit
