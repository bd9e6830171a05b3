// One look at what a name holds, so that a caller who opens it later can
// tell on the open handle whether it still has the file it looked at, and
// need not ask the file system about the name again.
#pragma once

#include <cstdint>
#include <string>

#include "platform/open_file_info.h"

namespace platform {

struct FileLook {
  enum class Kind {
    Nothing,  // nothing at all at the name
    File,     // a regular file, links followed
    Folder,   // a folder, links followed
    Other,    // a device, pipe or socket, or a link that leads nowhere
  };
  Kind kind = Kind::Nothing;
  std::uint64_t size = 0;  // a file's bytes when it was looked at
  FileId id;               // which file it was (as DescribeOpenFile gives it)
};

// Looks at `path` once, links followed; an empty path holds nothing. Only
// when nothing can be reached there does it look again, at the name
// itself, to tell a link that leads nowhere from nothing.
FileLook LookAt(const std::string& path);

}  // namespace platform
