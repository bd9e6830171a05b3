// Whether another process could be in the way of replacing a file, asked
// Windows' way: by opening it with no sharing at all.
#include "platform/file_lock.h"

#include <windows.h>

#include "platform/win32/wide_text.h"

namespace platform {

bool CanOpenExclusively(const std::string& path) {
  if (path.empty()) {
    return false;
  }
  // Share mode 0 fails with a sharing violation while anyone else has the
  // file open in any way; with nobody else holding it, nobody holds a
  // byte-range lock on it either.
  HANDLE handle = ::CreateFileW(WidePath(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return false;
  }
  ::CloseHandle(handle);
  return true;
}

}  // namespace platform
