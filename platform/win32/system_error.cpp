// The one table from Windows' error numbers to the conditions of std::errc.
#include "platform/win32/system_error.h"

#include <windows.h>

namespace platform {

// Sorts Windows error numbers into portable conditions, so that callers can compare a failure with
// std::errc whatever call it came from. Several numbers may share one condition, and a number
// without a case passes through unchanged. LastWin32Error feeds the calling thread's last error
// through the same switch.
std::error_code Win32Error(unsigned long error) {
  std::errc condition{};
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
      condition = std::errc::no_such_file_or_directory;
      break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      condition = std::errc::file_exists;
      break;
    // ReplaceFileContents writes in place when it gets this condition, so a number moved into or
    // out of this group can change when that happens.
    case ERROR_ACCESS_DENIED:
    case ERROR_CANNOT_MAKE:
      condition = std::errc::permission_denied;
      break;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
      condition = std::errc::device_or_resource_busy;
      break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      condition = std::errc::no_space_on_device;
      break;
    case ERROR_FILE_TOO_LARGE:
      condition = std::errc::file_too_large;
      break;
    case ERROR_TOO_MANY_OPEN_FILES:
      condition = std::errc::too_many_files_open;
      break;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      condition = std::errc::not_enough_memory;
      break;
    case ERROR_DIRECTORY:
      condition = std::errc::not_a_directory;
      break;
    case ERROR_DIR_NOT_EMPTY:
      condition = std::errc::directory_not_empty;
      break;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_PARAMETER:
      condition = std::errc::invalid_argument;
      break;
    case ERROR_FILENAME_EXCED_RANGE:
      condition = std::errc::filename_too_long;
      break;
    case ERROR_WRITE_PROTECT:
      condition = std::errc::read_only_file_system;
      break;
    case ERROR_NOT_SAME_DEVICE:
      condition = std::errc::cross_device_link;
      break;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      condition = std::errc::broken_pipe;
      break;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
      condition = std::errc::not_supported;
      break;
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE:
      condition = std::errc::io_error;
      break;
    default:
      // The number stays in the system category. Zero (ERROR_SUCCESS) also ends here and gives a
      // code that tests as no error.
      return {static_cast<int>(error), std::system_category()};
  }
  // The result is in the generic category and the Windows number is gone: ERROR_ACCESS_DENIED, 5,
  // comes out as EACCES, 13.
  return std::make_error_code(condition);
}

std::error_code LastWin32Error() { return Win32Error(::GetLastError()); }

}  // namespace platform
