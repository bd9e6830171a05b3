// A new file under a fresh temporary name in an open folder, removed if the
// process is interrupted: the one way this program makes a named temporary
// file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <system_error>

#include "platform/file_handle.h"
#include "platform/interrupt_cleanup.h"
#include "platform/open_file_info.h"
#include "platform/open_folder.h"

namespace platform {

struct TemporaryFile {
  File file;                 // open for reading and writing
  std::string name;          // its name in the folder
  std::uint64_t number = 0;  // the number in it: name is TemporaryFileName(number)
  FileId id;                 // the file made there, to know it again by (InstallStep)
  // Removes the file if the process is interrupted; drop it once the file
  // is gone or has been put in place.
  std::unique_ptr<RemoveOnInterrupt> onInterrupt;
};

// Creates a file exclusively (never through a link), readable and writable
// by its owner only, under a fresh name (TemporaryFileName()) in `folder`,
// which must stay open while `out` is registered. The name is registered for
// removal on an interrupt before the file exists. Another name is tried while
// the names are taken; any other failure is returned as it is (EMFILE or
// ENFILE when no descriptor is left), and `out` is left as it was. Removing
// the file is the caller's part.
std::error_code CreateTemporaryFile(const OpenFolder& folder, TemporaryFile& out);
// The same, registered as one more file of `batch` (whose folder is
// `folder`) instead of on its own: `out.onInterrupt` stays empty, and the
// number is left in the batch only when the file was made.
std::error_code CreateTemporaryFile(const OpenFolder& folder, RemoveBatchOnInterrupt& batch,
                                    TemporaryFile& out);

}  // namespace platform
