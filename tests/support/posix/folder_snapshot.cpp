// A folder's state, for tests that assert a failure changed nothing.
#include "folder_snapshot.h"

#include <sys/stat.h>

#include <filesystem>

#include "test_support.h"

namespace testing_support {

namespace {

void Add(const std::string& root, const std::string& relative, FolderSnapshot& items) {
  for (const auto& name : ListFolder(relative.empty() ? root : root + "/" + relative)) {
    const std::string key = relative.empty() ? name : relative + "/" + name;
    const std::string path = root + "/" + key;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      continue;
    }
    SnapshotItem item;
    item.mode = st.st_mode & 07777;
    item.owner = st.st_uid;
    item.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    if (S_ISLNK(st.st_mode)) {
      item.kind = "link";
      item.content = std::filesystem::read_symlink(path).string();
    } else if (S_ISDIR(st.st_mode)) {
      item.kind = "folder";
      Add(root, key, items);
    } else {
      item.kind = "file";
      item.content = ReadFile(path);
    }
    items[key] = item;
  }
}

}  // namespace

FolderSnapshot SnapshotOf(const std::string& folder) {
  FolderSnapshot items;
  Add(folder, "", items);
  return items;
}

}  // namespace testing_support
