// What a folder holds, as far as a person could tell one state from another:
// names, kinds, bytes, modes, owners and times (links not followed).
#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <string>

namespace testing_support {

struct SnapshotItem {
  std::string kind;     // "file", "link" or "folder"
  std::string content;  // bytes of a file, target of a link
  unsigned mode = 0;
  unsigned owner = 0;
  std::int64_t mtimeNs = 0;
  bool operator==(const SnapshotItem&) const = default;
};
using FolderSnapshot = std::map<std::string, SnapshotItem>;

// How GoogleTest shows an item when two snapshots differ.
void PrintTo(const SnapshotItem& item, std::ostream* out);

// The items of `folder`, and of the folders in it, by their paths relative
// to it.
FolderSnapshot SnapshotOf(const std::string& folder);

// What the system tells of the entry at `path`, a link not followed: its
// kind, mode, owner and time, and a link's target as its content. False
// when the entry cannot be examined. Each system has its own (posix/,
// win32/); SnapshotOf() walks the folders with it.
bool DescribeEntry(const std::string& path, SnapshotItem& item);

}  // namespace testing_support
