// A file written under a temporary name beside its target and put in place
// by one rename only when it is complete, so a reader never sees a partial
// file and a failed write leaves an existing target as it was.
#pragma once

#include <memory>
#include <string>

#include "platform/file_handle.h"
#include "platform/interrupt_cleanup.h"

namespace platform {

// The mode a new file normally gets: 0666 less the umask the program
// started with.
unsigned NewFileMode();

class AtomicFile {
 public:
  enum class Visibility {
    OwnerOnly,  // the finished file stays readable by its owner only
    Default,    // the finished file keeps the mode of the file it replaces, or gets
                // the mode a new file normally gets
  };

  // Creates the temporary file exclusively, owner-only, in the folder of
  // `target`; an interrupt (SIGINT, SIGTERM, SIGHUP) removes it. Raises
  // EFileError when it cannot be created.
  AtomicFile(const std::string& target, Visibility visibility);
  // Removes the temporary file unless Commit() succeeded.
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  AtomicFile(AtomicFile&&) = delete;
  AtomicFile& operator=(AtomicFile&&) = delete;

  // The open temporary file, for writing.
  File& Stream() { return file_; }
  const std::string& TemporaryPath() const { return temporary_; }
  const std::string& Target() const { return target_; }

  // Closes the temporary file and renames it over the target; with
  // `durable` the data reach the device first. Raises EFileError on failure,
  // after which the temporary file is gone and the target is unchanged.
  void Commit(bool durable);

 private:
  std::string target_;
  std::string temporary_;
  Visibility visibility_;
  std::unique_ptr<RemoveOnInterrupt> onInterrupt_;
  File file_;
  bool committed_ = false;
};

}  // namespace platform
