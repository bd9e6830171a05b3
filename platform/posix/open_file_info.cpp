// Size, time and kind of a file the writer has open.
#include "platform/open_file_info.h"

#include <sys/stat.h>

#include "platform/file_system.h"
#include "platform/posix/descriptor.h"

namespace platform {

// Describes a file through its descriptor with a single fstat, so the fields belong to the open
// file even after its name has moved; a closed file or failed call gives no value.
std::optional<OpenFileInfo> DescribeOpenFile(const File& file) {
  struct stat st {};
  if (!file.IsOpen() || ::fstat(Fd(file.Handle()), &st) != 0) {
    return std::nullopt;
  }
  OpenFileInfo info;
  info.regular = S_ISREG(st.st_mode);
  info.size = static_cast<std::uint64_t>(st.st_size);
  info.lastWrite = static_cast<std::int64_t>(st.st_mtim.tv_sec);
  // An owner's write bit that is off adds kAttrReadOnly: 0444 gets it, 0644 doesn't.
  info.attributes = (st.st_mode & S_IWUSR) == 0 ? (kAttrArchive | kAttrReadOnly) : kAttrArchive;
  info.id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  return info;
}

}  // namespace platform
