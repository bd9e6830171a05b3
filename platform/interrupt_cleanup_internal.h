// The registry of files and folders an interrupt removes, shared by the
// interrupt cleanup of each system: for the platform layer's own sources.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_handle.h"

namespace platform {

// One registered name: a file in an open folder, or a folder made by path.
// A job may register a file for each of tens of thousands of entries, so a
// file's entry holds no path of its own: it points at its open folder's,
// and a temporary file's name is kept as the number in it.
struct InterruptEntry {
  NativeHandle folderHandle = kNoHandle;    // the open folder of a file; kNoHandle for a folder
  const std::string* folderPath = nullptr;  // that folder's own path; null for a folder
  std::uint64_t temporaryNumber = 0;  // the file is TemporaryFileName(this) when name is empty
  std::string name;                   // the file's name in its folder, or the folder's path
  bool isFolder = false;
  // A batch: the files TemporaryFileName(n) in the folder for each number
  // here (RemoveBatchOnInterrupt); `remove` is called for each of them as
  // an entry of its own.
  const std::vector<std::uint64_t>* batch = nullptr;

  // The name of the file in its folder, or the folder's path.
  std::string Name() const;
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
