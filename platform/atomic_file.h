// A file written under a temporary name beside its target and put in place
// by one rename only when it is complete, so a reader never sees a partial
// file and a failed write leaves an existing target as it was.
#pragma once

#include <string>

#include "platform/file_handle.h"
#include "platform/open_folder.h"
#include "platform/temporary_file.h"

namespace platform {

class AtomicFile {
 public:
  // On Windows the file takes the access list its folder passes on either
  // way: Windows has no mode bits to narrow it.
  enum class Visibility {
    OwnerOnly,  // the finished file stays readable by its owner only
    Default,    // the finished file keeps the mode of the file it replaces, or gets
                // the mode a new file normally gets
  };

  // Creates the temporary file exclusively, owner-only, in the folder of
  // `target`; an interrupt (interrupt_cleanup.h) removes it.
  // Raises EFileError when it cannot be created.
  AtomicFile(const std::string& target, Visibility visibility);
  // Removes the temporary file unless Commit() succeeded.
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  AtomicFile(AtomicFile&&) = delete;
  AtomicFile& operator=(AtomicFile&&) = delete;

  // The open temporary file, for writing.
  File& Stream() { return temporary_.file; }

  // Closes the temporary file and renames it over the target; with
  // `durable` the data reach the device first. Raises EFileError on failure,
  // after which the temporary file is gone and the target is unchanged.
  void Commit(bool durable);

 private:
  std::string target_;
  Visibility visibility_;
  // Held open for the whole write: the file is created, renamed and removed
  // in the folder that was there at the start.
  OpenFolder folder_;
  TemporaryFile temporary_;
  bool committed_ = false;
};

}  // namespace platform
