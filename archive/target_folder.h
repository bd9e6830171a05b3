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
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "platform/open_file_info.h"

namespace archive {

// A new file of the extraction under a temporary name in the folder,
// readable by its owner only, open for writing until Finish(). It is
// removed again (Discard) unless it was placed and the placing committed.
class IStagedFile {
 public:
  virtual ~IStagedFile() = default;

  // Its temporary name in the folder, and the file made there, to know it
  // again by when it is placed.
  virtual const std::string& Name() const = 0;
  virtual platform::FileId Id() const = 0;

  // Appends all `size` bytes; the cause when they could not all be written
  // (a full disk among them).
  virtual std::error_code Write(const unsigned char* data, std::size_t size) = 0;
  // Gives the file its last write time, when there is one, and closes it;
  // the cause when the close failed.
  virtual std::error_code Finish(std::optional<std::int64_t> lastWriteSeconds) = 0;
  // Closes the file if it is still open and removes it from the folder.
  virtual std::error_code Discard() = 0;
  // Forgets the file once it is in place for good: nothing to remove.
  virtual void Keep() = 0;
};

// Puts staged files in place, in one step: until Commit() every file they
// replace stays whole and can be put back. Undone when it goes away
// uncommitted.
class IInstallStep {
 public:
  virtual ~IInstallStep() = default;

  // Moves `file` to `target`, replacing what is there; on failure the cause,
  // and what this call did is undone.
  virtual std::error_code Place(const IStagedFile& file, const std::string& target,
                                bool readOnly) = 0;
  // Removes the files that were replaced. Nothing can be undone after it.
  virtual void Commit() = 0;
  // Puts every replaced file back and takes every new name away, last
  // placed first.
  virtual void Undo() = 0;
};

class ITargetFolder {
 public:
  virtual ~ITargetFolder() = default;

  // Whether an entry may be put at `name` (a plain file name, without any
  // folder part): no error when it may, else why not (a name too long for
  // the folder, a folder or other non-file in the way, a read-only file, a
  // file the user may not replace).
  virtual std::error_code CheckName(const std::string& name) const = 0;
  // A new staged file in the folder, registered for removal on an interrupt
  // before it exists; the cause when it cannot be made (EMFILE or ENFILE
  // when no descriptor is left), `out` left as it was.
  virtual std::error_code Stage(std::unique_ptr<IStagedFile>& out) = 0;
  // Starts the step that puts staged files in place; interrupts wait while
  // it is open.
  virtual std::unique_ptr<IInstallStep> BeginInstall() = 0;
};

}  // namespace archive
