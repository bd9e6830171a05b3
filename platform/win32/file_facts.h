// What Windows tells about a file through a handle, and its times as the
// rest of the program counts them, for the Windows sources of the platform
// layer only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/file_handle.h"
#include "platform/file_system.h"
#include "platform/open_file_info.h"

namespace platform {

// The HANDLE that a NativeHandle holds as an integer, so that no header
// outside platform/win32/ shows a Windows type.
inline HANDLE ToHandle(NativeHandle handle) {
  return reinterpret_cast<HANDLE>(handle);  // NOLINT(performance-no-int-to-ptr)
}

struct FileFacts {
  bool disk = false;     // a file or folder on a disk (no device, pipe or console)
  DWORD attributes = 0;  // FILE_ATTRIBUTE_*, valid on a disk
  std::uint64_t size = 0;
  FileTime lastWrite;
  FileId id;  // the volume's serial number and the file's index on it

  bool IsFolder() const { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
  bool IsRegular() const { return disk && !IsFolder(); }
  bool IsReadOnly() const { return (attributes & FILE_ATTRIBUTE_READONLY) != 0; }
};

// Owner of a handle opened only to look at a file.
class AttributeHandle {
 public:
  // Opens `path` (a folder too) without reading or writing it and without
  // keeping anyone out; a link at `path` is followed unless `followLinks`
  // is false. Check IsOpen(); the reason is in GetLastError().
  AttributeHandle(const std::string& path, bool followLinks);
  ~AttributeHandle();
  AttributeHandle(const AttributeHandle&) = delete;
  AttributeHandle& operator=(const AttributeHandle&) = delete;

  bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return handle_; }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// Empty when the handle cannot be examined.
std::optional<FileFacts> DescribeHandle(HANDLE handle);
// What `path` names, links followed; empty when nothing can be opened there.
std::optional<FileFacts> DescribePath(const std::string& path);

// The reparse tag of what is at `path` itself when it is a symbolic link or
// a junction; 0 for anything else or nothing.
DWORD LinkTagAt(const std::string& path);

// The path Windows itself reaches through the handle, in the form a user
// writes it ("C:\...", "\\server\share\..."); empty on failure.
std::string FinalPath(HANDLE handle);

// FILETIME (100 ns since 1601) to and from seconds since 1970 (UTC).
FileTime FromFileTime(const FILETIME& time);
std::optional<FILETIME> ToFileTime(std::int64_t unixSeconds);

}  // namespace platform
