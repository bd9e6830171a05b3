// Puts checked files into place in one open folder so that, until the last
// of them is in place, every file they replace stays whole under another
// name and can be put back. Interrupts wait while the step is open.
#pragma once

#include <string>
#include <system_error>
#include <vector>

#include "platform/interrupt_cleanup.h"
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

  // Moves the file `from` to `to`. A file or link at `to` is swapped out to
  // `from` (or kept under a backup name where the system cannot swap, as on
  // Windows); a folder there is never touched (EISDIR). On failure what
  // this call did is already undone.
  std::error_code Place(const std::string& from, const std::string& to);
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

  std::error_code Swap(const std::string& from, const std::string& to);
  std::error_code BackUpAndReplace(const std::string& from, const std::string& to);

  OpenFolder& folder_;
  HoldInterrupts hold_;
  bool refuseExchange_;
  std::vector<Placed> placed_;
};

}  // namespace platform
