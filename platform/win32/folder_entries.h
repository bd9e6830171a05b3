// Work on the entries of a folder held open, by the handle of the entry
// itself, for the Windows sources of the platform layer only.
#pragma once

#include <string>
#include <system_error>

#include "platform/open_folder.h"

namespace platform {

// `name` in the folder at `folderPath`, as a path Windows takes: the folder
// cannot be renamed or removed while an OpenFolder holds it, so the path
// stays inside it.
std::wstring PathInFolder(const std::string& folderPath, const std::string& name);

// Renames the entry `from` of `folder` to `to` in the same folder, by the
// handle of `from` itself (a link is renamed, never followed); a folder at
// `from` is refused (EISDIR). Replaces a file or link at `to` when
// `replace`, else fails with EEXIST.
std::error_code RenameInFolder(const OpenFolder& folder, const std::string& from,
                               const std::string& to, bool replace);

// Removes the file or link at `path` by its own handle, read-only or not;
// a folder is refused (EISDIR).
std::error_code RemoveEntry(const std::wstring& path);

// Closes every folder an OpenFolder holds, for good, so the folders can be
// removed: for the interrupt cleanup, which ends the process next.
void ReleaseOpenFoldersForGood();

}  // namespace platform
