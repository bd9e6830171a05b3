// Reading one folder's entries on Windows.
#include <windows.h>

#include <memory>

#include "platform/dir_search_internal.h"
#include "platform/file_system.h"
#include "platform/win32/file_facts.h"
#include "platform/win32/wide_text.h"

namespace platform {

namespace {

struct FindCloser {
  void operator()(HANDLE find) const { ::FindClose(find); }
};

FolderEntry::Kind KindOf(const std::string& folder, const WIN32_FIND_DATAW& found,
                         const std::string& name) {
  const DWORD attributes = found.dwFileAttributes;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FolderEntry::Kind::Folder
                                                        : FolderEntry::Kind::File;
  }
  // A link (or another reparse point): a file when what it leads to is one;
  // never a folder, so a search never wanders out of the tree it was given.
  const auto facts = DescribePath(JoinPath(folder, name));
  return facts && facts->IsRegular() ? FolderEntry::Kind::File : FolderEntry::Kind::Other;
}

}  // namespace

std::vector<FolderEntry> ReadFolderEntries(const std::string& folder) {
  std::vector<FolderEntry> entries;
  WIN32_FIND_DATAW found{};
  const HANDLE first =
      ::FindFirstFileExW(WidePath(JoinPath(folder, "*")).c_str(), FindExInfoBasic, &found,
                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (first == INVALID_HANDLE_VALUE) {
    return entries;
  }
  const std::unique_ptr<void, FindCloser> search(first);
  do {
    const std::string name = Narrow(found.cFileName);
    if (name.empty() || name == "." || name == "..") continue;
    entries.push_back(FolderEntry{name, KindOf(folder, found, name)});
  } while (::FindNextFileW(first, &found));
  return entries;
}

}  // namespace platform
