// A folder's state on Windows, for tests that assert a failure changed
// nothing: the mode is the file's attributes (read-only, hidden, system,
// archive...), the time its last write time in 100-ns steps since 1601 as
// Windows keeps it, and there is no owner.
#include "folder_snapshot.h"

#include <windows.h>

#include "platform/win32/wide_text.h"
#include "test_support.h"

namespace testing_support {

namespace {

void Add(const std::string& root, const std::string& relative, FolderSnapshot& items) {
  for (const auto& name : ListFolder(relative.empty() ? root : root + "/" + relative)) {
    const std::string key = relative.empty() ? name : relative + "/" + name;
    const std::string path = root + "/" + key;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(platform::Widen(path).c_str(), GetFileExInfoStandard, &data)) {
      continue;
    }
    SnapshotItem item;
    item.mode = data.dwFileAttributes;
    item.mtimeNs = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32 |
         data.ftLastWriteTime.dwLowDateTime) *
        100);
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      item.kind = "link";
      std::error_code ec;
      item.content = Utf8Of(std::filesystem::read_symlink(PathOf(path), ec));
    } else if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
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
