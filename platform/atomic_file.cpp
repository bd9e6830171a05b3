// A file written under a temporary name and put in place whole.
#include "platform/atomic_file.h"

#include <string>

#include "platform/file_system.h"
#include "platform/install_step.h"

namespace platform {

namespace {

// The folder a target is in; "." for a bare name.
std::string FolderOf(const std::string& target) {
  const std::string folder = FolderPart(target);
  return folder.empty() ? std::string(".") : folder;
}

}  // namespace

// The folder is opened only to create and rename files in: a folder that
// takes new files but may not be read still takes this one.
AtomicFile::AtomicFile(const std::string& target, Visibility visibility)
    : target_(target),
      visibility_(visibility),
      folder_(FolderOf(target), OpenFolder::Rights::Search) {
  if (const std::error_code error = CreateTemporaryFile(folder_, temporary_)) {
    throw EFileError(error, "Cannot create a temporary file beside " + target);
  }
}

AtomicFile::~AtomicFile() {
  if (!committed_) {
    temporary_.file = File();
    folder_.Remove(temporary_.name);
  }
}

void AtomicFile::Commit(bool durable) {
  if (durable) {
    temporary_.file.Sync();
  }
  temporary_.file.Close();
  // The same step an open puts its files in place with: whose file may be
  // replaced, and the mode the new one takes, are decided at the swap.
  const std::string name = FileNamePart(target_);
  {
    InstallStep step(folder_);
    const InstallStep::Staged staged{temporary_.name, temporary_.id, false,
                                     visibility_ == Visibility::OwnerOnly};
    if (const std::error_code error = step.Place(staged, name)) {
      throw EFileError(
          error, error == std::errc::operation_not_permitted
                     ? "Cannot replace " + target_ + ", which belongs to another user"
                     : "Cannot rename " + FolderPart(target_) + temporary_.name + " to " + target_);
    }
    step.Commit();
  }
  committed_ = true;
  temporary_.onInterrupt.reset();
  if (durable) {
    folder_.SyncNames();
  }
}

}  // namespace platform
