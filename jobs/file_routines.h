// Small file-system and text routines that the jobs, the window and the
// batch command line share. None shows a message or keeps state.
#pragma once

#include <string>
#include <vector>

namespace jobs {

// The pieces of `text` between occurrences of `separator` (non-empty), left
// to right without overlap; a trailing empty piece is dropped.
std::vector<std::string> SplitString(const std::string& text, const std::string& separator);

// True when a file could be created, written, closed and removed in `folder`.
// Never touches a file that it did not create.
bool CanWriteToFolder(const std::string& folder);

// True when `fileName` exists as a file and is read-only, cannot be opened
// for reading and writing, or is locked by another process.
bool IsFileLocked(const std::string& fileName);

}  // namespace jobs
