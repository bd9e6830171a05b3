// Puts checked files into place in one open folder so that, until the last
// of them is in place, every file they replace stays whole under another
// name and can be put back. Interrupts wait while the step is open.
//
// The folder may be one that other users can write: each file is found
// again by what it is, not by its name alone, and whose file may be
// replaced and what mode the new file gets are decided at its own swap, on
// what is at the target then. Until that moment the file stays as it was
// made, readable by its owner alone.
#pragma once

#include <string>
#include <system_error>
#include <vector>

#include "platform/interrupt_cleanup.h"
#include "platform/open_file_info.h"
#include "platform/open_folder.h"

namespace platform {

class InstallStep {
 public:
  // `refuseExchange` makes the step behave as on a file system without
  // RENAME_EXCHANGE and RENAME_NOREPLACE, for the tests of that path.
  explicit InstallStep(OpenFolder& folder, bool refuseExchange = false);
  // Undoes whatever was not committed.
  ~InstallStep();
  InstallStep(const InstallStep&) = delete;
  InstallStep& operator=(const InstallStep&) = delete;

  // A checked file under its temporary name, as the job made it.
  struct Staged {
    std::string name;       // its temporary name in the folder
    FileId id;              // the file the job made there (TemporaryFile::id)
    bool readOnly = false;  // every write bit cleared (on Windows: the read-only attribute)
    // Stays owner-only instead of taking the mode of the file it replaces.
    bool ownerOnly = false;
  };

  // Moves the file `from` to `to`. A file or link at `to` is swapped out to
  // `from.name` (or kept under a backup name where the system cannot swap,
  // as on Windows); a folder there is never touched (EISDIR). Refused
  // (EPERM) when OpenFolder::MayReplace() would refuse what is at `to` at
  // the swap, and (EBUSY) when `from.name` no longer holds the file the job
  // made. Just before the swap the file takes its final mode, on its own
  // descriptor: the mode of the regular file it replaces, or that of a new
  // file, never with the set-user-ID, set-group-ID or sticky bit; as root
  // also the owner, when OpenFolder::MayReplace() lets the old one keep
  // it. On failure what this call did is already undone.
  std::error_code Place(const Staged& from, const std::string& to);
  // Removes the files that were replaced. Nothing can be undone after it.
  void Commit();
  // Puts every replaced file back and takes every new name away, last
  // placed first.
  void Undo();

 private:
  enum class How {
    Swapped,   // `from` holds the old file
    Added,     // `to` was free; `from` is free now
    BackedUp,  // `backup` holds the old file; `from` is free
    Linked,    // `to` was free; `from` and `to` name the new file
  };
  struct Placed {
    How how;
    std::string from;
    std::string to;
    std::string backup;
  };

  // What was at the target when the swap was decided: only that file may
  // go out (the device and number of a POSIX stat; unused on Windows).
  using Seen = FileId;
  std::error_code Swap(const std::string& from, const std::string& to, const Seen& seen);
  std::error_code BackUpAndReplace(const std::string& from, const std::string& to,
                                   const Seen& seen);

  OpenFolder& folder_;
  HoldInterrupts hold_;
  bool refuseExchange_;
  std::vector<Placed> placed_;
};

}  // namespace platform
