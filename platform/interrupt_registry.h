// The registry of files and folders an interrupt removes, shared by the
// interrupt cleanup of each system: for the platform layer's own sources.
#pragma once

#include <string>

#include "platform/file_handle.h"

namespace platform {

// One registered name: a file in an open folder, or a folder made by path.
struct InterruptEntry {
  NativeHandle folderHandle;  // the open folder of a file; kNoHandle for a folder
  std::string folderPath;     // that folder's path; empty for a folder
  std::string name;           // the file's name in its folder, or the folder's path
  bool isFolder;
};

// Takes the hold and the registry's lock for good, so no step that must
// not be cut in two is under way and none can start, then calls `remove`
// for every registered entry, newest first (the files in a folder go before
// the folder). For the one thread that ends the process afterwards.
void RemoveRegisteredForGood(void (*remove)(const InterruptEntry& entry));

// Makes the folder `path` (its parent must exist); false when it cannot be
// made, or is there already. Defined by each system's interrupt cleanup;
// called under the registry's lock.
bool MakeOneFolder(const std::string& path);

}  // namespace platform
