// One look at a name on POSIX systems: stat, and lstat only when that fails.
#include "platform/file_look.h"

#include <sys/stat.h>

namespace platform {

FileLook LookAt(const std::string& path) {
  FileLook look;
  if (path.empty()) {
    return look;
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (::lstat(path.c_str(), &st) == 0) {
      look.kind = FileLook::Kind::Other;
    }
    return look;
  }
  if (S_ISREG(st.st_mode)) {
    look.kind = FileLook::Kind::File;
    look.size = static_cast<std::uint64_t>(st.st_size);
    look.id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  } else {
    look.kind = S_ISDIR(st.st_mode) ? FileLook::Kind::Folder : FileLook::Kind::Other;
  }
  return look;
}

}  // namespace platform
