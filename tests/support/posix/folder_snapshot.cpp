// What a POSIX system tells of one entry of a folder snapshot.
#include "folder_snapshot.h"

#include <sys/stat.h>

#include <filesystem>

namespace testing_support {

bool DescribeEntry(const std::string& path, SnapshotItem& item) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    return false;
  }
  item.mode = st.st_mode & 07777;
  item.owner = st.st_uid;
  item.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  if (S_ISLNK(st.st_mode)) {
    item.kind = "link";
    item.content = std::filesystem::read_symlink(path).string();
  } else if (S_ISDIR(st.st_mode)) {
    item.kind = "folder";
  } else {
    item.kind = "file";
  }
  return true;
}

}  // namespace testing_support
