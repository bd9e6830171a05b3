// What Windows tells of one entry of a folder snapshot: the mode is the
// entry's attributes (read-only, hidden, system, archive...), the time its
// last write time in 100-ns steps since 1601 as Windows keeps it, and there
// is no owner.
#include "folder_snapshot.h"

#include <windows.h>

#include <filesystem>

#include "platform/win32/wide_text.h"
#include "test_support.h"

namespace testing_support {

bool DescribeEntry(const std::string& path, SnapshotItem& item) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(platform::Widen(path).c_str(), GetFileExInfoStandard, &data)) {
    return false;
  }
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
  } else {
    item.kind = "file";
  }
  return true;
}

}  // namespace testing_support
