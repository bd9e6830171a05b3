// A file written under a temporary name and put in place whole.
#include "platform/atomic_file.h"

#include <string>

#include "platform/file_system.h"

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
  const std::string name = FileNamePart(target_);
  if (visibility_ == Visibility::Default) {
    if (const std::error_code error = folder_.PrepareInstall(temporary_.name, name, false)) {
      throw EFileError(error, "Cannot set the mode of " + FolderPart(target_) + temporary_.name);
    }
  }
  temporary_.file.Close();
  if (const std::error_code error = folder_.RenameReplace(temporary_.name, name)) {
    throw EFileError(error,
                     "Cannot rename " + FolderPart(target_) + temporary_.name + " to " + target_);
  }
  committed_ = true;
  temporary_.onInterrupt.reset();
  if (durable) {
    folder_.SyncNames();
  }
}

}  // namespace platform
