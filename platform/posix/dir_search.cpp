// Reading one folder's entries on POSIX systems.
#include <dirent.h>
#include <sys/stat.h>

#include <memory>

#include "platform/dir_search_internal.h"
#include "platform/file_system.h"

namespace platform {

// Lists one folder without descending into it, in the order readdir gives; a folder that cannot be
// opened yields an empty list, just like an empty one.
std::vector<FolderEntry> ReadFolderEntries(const std::string& folder) {
  std::vector<FolderEntry> entries;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) {
    return entries;
  }
  while (const dirent* item = ::readdir(dir.get())) {
    const std::string name = item->d_name;
    if (name == "." || name == "..") continue;
    FolderEntry entry;
    entry.name = name;
    struct stat target {};
    struct stat self {};
    const std::string path = JoinPath(folder, name);
    // A link to a folder fails this lstat test and the regular-file test below, so it keeps the
    // default kind, while a link to a regular file becomes File.
    if (::lstat(path.c_str(), &self) == 0 && S_ISDIR(self.st_mode)) {
      entry.kind = FolderEntry::Kind::Folder;
    } else if (::stat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode)) {
      entry.kind = FolderEntry::Kind::File;
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace platform
