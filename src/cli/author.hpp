#pragma once

#include "base/output.hpp"

namespace ccommit {

// Shows the developer screen: six lines with the web address, the QQ number,
// the e-mail address and the rights notice fixed at build time.
void Author(Output& out);

}  // namespace ccommit
