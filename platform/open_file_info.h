// What the archive writer needs to know about a file it has open: taken
// from the open handle, so it describes the very file being read.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/file_handle.h"

namespace platform {

// Which file a handle holds, whatever name it is under now: the device and
// the file's number on it (on Windows the volume's serial number and the
// file's index).
struct FileId {
  std::uint64_t device = 0;
  std::uint64_t number = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
};

struct OpenFileInfo {
  bool regular = false;          // a regular file (not a folder, pipe or device)
  std::uint64_t size = 0;        // bytes at this moment
  std::int64_t lastWrite = 0;    // seconds since the epoch (UTC)
  std::uint32_t attributes = 0;  // 0x20, or 0x21 when read-only (file_system.h):
                                 // the owner-write bit, on Windows the attribute
  FileId id;
};

// Empty when the file cannot be examined.
std::optional<OpenFileInfo> DescribeOpenFile(const File& file);

}  // namespace platform
