// The error (errno) that the last failed POSIX call left, as an error code,
// for the platform layer's POSIX sources: read it right after the call that
// failed, before any other call can change it.
#pragma once

#include <cerrno>
#include <system_error>

namespace platform {

inline std::error_code LastError() { return {errno, std::generic_category()}; }

}  // namespace platform
