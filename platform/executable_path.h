// Where the running program lives, so files kept beside it can be found.
#pragma once

#include <string>

namespace platform {

// Full path of the running executable, links resolved. Empty when the system
// cannot tell.
std::string ExecutablePath();

}  // namespace platform
