// Windows' error numbers as the error codes the layers above compare with:
// the errors the program tells apart (a name taken, nothing there, no right,
// the disk full, too many open files, ...) become their std::errc
// condition, as the same failure on a POSIX system would; any other keeps
// its Windows number. For the Windows sources of the platform layer only.
#pragma once

#include <system_error>

namespace platform {

// `error` is a value of GetLastError().
std::error_code Win32Error(unsigned long error);
// The error that the last failed Windows call left; read it right after the
// call, before any other call can change it.
std::error_code LastWin32Error();

}  // namespace platform
