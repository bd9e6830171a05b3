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

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <system_error>

#include "platform/interrupt_cleanup.h"
#include "platform/open_file_info.h"
#include "platform/open_folder.h"

namespace platform {

class InstallStep {
 public:
  // `refuseExchange` makes the step work as it does where the file system
  // cannot swap two names: each file it replaces is first kept under a
  // backup name. For the tests of that path; on Windows every step works so.
  explicit InstallStep(OpenFolder& folder, bool refuseExchange = false);
  // Gives the names of the `placed`-th file the step put in place (0 the
  // first): the temporary name and the target it was given to Place(). A
  // step made with one keeps no names of its own, only how it placed each
  // file, so a step of a million files takes a byte or so for each.
  using Recall = std::function<void(std::size_t placed, std::string& from, std::string& to)>;
  InstallStep(OpenFolder& folder, const Recall& recall, bool refuseExchange = false);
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
  // What the step placed and how, and whatever else the system's own
  // implementation keeps (posix/install_step.cpp, win32/install_step.cpp).
  struct State;

  HoldInterrupts hold_;
  std::unique_ptr<State> state_;
};

}  // namespace platform
