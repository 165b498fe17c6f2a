#pragma once

#include <string>

namespace ccommit {

// The system's description of an errno value, in lower case
// ("no such file or directory").
std::string DescribeErrno(int error);

// The system's description of a signal, in lower case ("interrupt",
// "killed"), or "signal N" for a signal the system does not describe.
std::string DescribeSignal(int signal_number);

}  // namespace ccommit
