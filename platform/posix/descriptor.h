// A platform handle seen as the descriptor it is on POSIX systems, for the
// POSIX sources of the platform layer only.
#pragma once

#include "platform/file_handle.h"

namespace platform {

inline int Fd(NativeHandle handle) { return static_cast<int>(handle); }

}  // namespace platform
