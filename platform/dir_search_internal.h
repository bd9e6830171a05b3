// The system's part of listing a folder (dir_search.h), for the platform
// layer's own sources: what the folder holds, unsorted.
#pragma once

#include <string>
#include <vector>

#include "platform/dir_search.h"

namespace platform {

// The names in `folder` (never empty: "." for the current folder) other than
// "." and "..", each with its kind as FolderEntry defines it, in the order
// the system gives them. Empty when the folder cannot be read.
std::vector<FolderEntry> ReadFolderEntries(const std::string& folder);

}  // namespace platform
