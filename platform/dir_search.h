// Searching one folder for names that match a wildcard pattern, the way the
// archive writer expands "*" and "?" in its file list.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One name found in a folder.
struct FolderEntry {
  enum class Kind { File, Folder, Other };
  std::string name;
  Kind kind = Kind::Other;  // File: a regular file, links followed; Folder: a
                            // real folder, never a link to one (on Windows
                            // never a reparse point)
};

// The names in `folder` (empty: the current folder) other than "." and "..",
// sorted by their A-to-Z upper-case form and then byte by byte, so the order
// does not depend on the file system. Empty when the folder cannot be read.
std::vector<FolderEntry> ListFolderEntries(const std::string& folder);

// True when `name` matches `pattern`: "*" stands for any run of characters,
// "?" for exactly one character (UTF-8 aware), letters A to Z match either
// case, everything else matches itself. "*.*" matches every name, also one
// without a dot.
bool WildcardMatch(std::string_view pattern, std::string_view name);

}  // namespace platform
