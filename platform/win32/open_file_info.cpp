// Size, time and kind of a file the writer has open, on Windows.
#include "platform/open_file_info.h"

#include <windows.h>

#include "platform/file_system.h"
#include "platform/win32/file_facts.h"

namespace platform {

std::optional<OpenFileInfo> DescribeOpenFile(const File& file) {
  if (!file.IsOpen()) {
    return std::nullopt;
  }
  const auto facts = DescribeHandle(ToHandle(file.Handle()));
  if (!facts) {
    return std::nullopt;
  }
  OpenFileInfo info;
  // A pipe, console or device is described as no regular file.
  info.regular = facts->IsRegular();
  info.size = facts->size;
  info.lastWrite = facts->lastWrite.seconds;
  info.attributes = facts->IsReadOnly() ? (kAttrArchive | kAttrReadOnly) : kAttrArchive;
  info.id = facts->id;
  return info;
}

}  // namespace platform
