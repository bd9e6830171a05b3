// A folder's state, for tests that assert a failure changed nothing, and
// how it shows in a failed test. What the system tells of each entry is in
// posix/ and win32/.
#include "folder_snapshot.h"

#include "test_support.h"

namespace testing_support {

namespace {

void Add(const std::string& root, const std::string& relative, FolderSnapshot& items) {
  for (const auto& name : ListFolder(relative.empty() ? root : root + "/" + relative)) {
    const std::string key = relative.empty() ? name : relative + "/" + name;
    const std::string path = root + "/" + key;
    SnapshotItem item;
    if (!DescribeEntry(path, item)) {
      continue;
    }
    if (item.kind == "folder") {
      Add(root, key, items);
    } else if (item.kind == "file") {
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

void PrintTo(const SnapshotItem& item, std::ostream* out) {
  *out << item.kind << " mode " << std::oct << item.mode << std::dec << " owner " << item.owner
       << " mtime " << item.mtimeNs << " ns, " << item.content.size() << " bytes";
  if (item.content.size() <= 64) {
    *out << " \"" << item.content << "\"";
  }
}

}  // namespace testing_support
