// The folder an extraction writes into, as the extraction sees it: the few
// operations its all-or-nothing promise rests on (check a target's name,
// stage a file, write it, place the staged files, undo). The program's own
// folder is OpenTargetFolder (open_target_folder.h), on the platform's open
// folder and install step; a test puts one in between that fails where it
// chooses. Every failure is an error code, so the extraction alone decides
// what each means for the job.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

namespace archive {

// A new file of the extraction under a temporary name in the folder,
// readable by its owner only, open for writing until Finish(). The folder
// keeps it staged, in the place of its slot, whether or not this object
// lives: dropping it only closes the file.
class IStagedFile {
 public:
  virtual ~IStagedFile() = default;

  // Appends all `size` bytes; the cause when they could not all be written
  // (a full disk among them).
  virtual std::error_code Write(const unsigned char* data, std::size_t size) = 0;
  // Gives the file its last write time, when there is one, and closes it;
  // the cause when the close failed.
  virtual std::error_code Finish(std::optional<std::int64_t> lastWriteSeconds) = 0;
};

// Puts staged files in place, in one step: until Commit() every file they
// replace stays whole and can be put back. Undone when it goes away
// uncommitted.
class IInstallStep {
 public:
  virtual ~IInstallStep() = default;

  // Moves the staged file of `slot` to `target`, replacing what is there;
  // on failure the cause, and what this call did is undone. The slots are
  // placed in the order they were staged, from the first, each once
  // (EINVAL otherwise).
  virtual std::error_code Place(std::size_t slot, const std::string& target, bool readOnly) = 0;
  // Removes the files that were replaced, and any staged file that was not
  // placed. Nothing can be undone after it.
  virtual void Commit() = 0;
  // Puts every replaced file back and takes every new name away, last
  // placed first; the staged files are under their temporary names again.
  virtual void Undo() = 0;
};

class ITargetFolder {
 public:
  // The target of each slot, given again when the step needs it (to put a
  // file back), so that the step keeps no names of its own.
  using TargetOf = std::function<std::string(std::size_t slot)>;

  virtual ~ITargetFolder() = default;

  // Whether an entry may be put at `name` (a plain file name, without any
  // folder part): no error when it may, else why not (a name too long for
  // the folder, a folder or other non-file in the way, a read-only file, a
  // file the user may not replace).
  virtual std::error_code CheckName(const std::string& name) const = 0;
  // Room for `count` staged files, so that a folder that keeps a little of
  // each grows its lists once.
  virtual void Reserve(std::size_t count) = 0;
  // A new staged file in the folder, in the next slot (0 the first),
  // registered for removal on an interrupt before it exists; the cause
  // when it cannot be made (EMFILE or ENFILE when no descriptor is left),
  // `out` left as it was and no slot taken.
  virtual std::error_code Stage(std::unique_ptr<IStagedFile>& out) = 0;
  // Removes every staged file that is not in place for good, and forgets
  // every slot. Their writers are gone first: an open file cannot be
  // removed on every system.
  virtual void DiscardAll() = 0;
  // Starts the step that puts staged files in place; interrupts wait while
  // it is open.
  virtual std::unique_ptr<IInstallStep> BeginInstall(TargetOf targetOf) = 0;
};

}  // namespace archive
