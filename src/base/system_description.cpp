#include "base/system_description.hpp"

#include <cctype>
#include <cstring>
#include <string_view>

namespace ccommit {
namespace {

std::string LowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

}  // namespace

std::string DescribeErrno(int error) { return LowerCase(std::strerror(error)); }

std::string DescribeSignal(int signal_number) {
  const char* description = ::strsignal(signal_number);
  if (description == nullptr || std::string_view(description).starts_with("Unknown signal"))
    return "signal " + std::to_string(signal_number);
  return LowerCase(description);
}

}  // namespace ccommit
