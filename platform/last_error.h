// The error that the last failed system call left, as an error code. For the
// platform layer's own sources: read it right after the call that failed,
// before any other call can change it.
#pragma once

#include <cerrno>
#include <system_error>

namespace platform {

inline std::error_code LastError() { return {errno, std::generic_category()}; }

}  // namespace platform
