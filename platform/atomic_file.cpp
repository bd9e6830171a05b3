// A file written under a temporary name and put in place whole.
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>

#include "platform/file_system.h"
#include "platform/random_number.h"

namespace platform {

namespace {

constexpr int kNameAttempts = 64;

// The file-creation mask, taken while the program starts, before any thread
// exists: umask() can only be read by setting it, which would race with
// other threads creating files. Nothing in the program changes it later.
mode_t ReadUmask() noexcept {
  const mode_t mask = ::umask(077);
  ::umask(mask);
  return mask;
}

const mode_t kUmaskAtStart = ReadUmask();

mode_t CurrentUmask() { return kUmaskAtStart; }

// Makes a rename in `folder` survive a crash; best effort, as not every
// file system can sync a folder.
void SyncFolder(const std::string& folder) {
  const std::string path = folder.empty() ? std::string(".") : folder;
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

unsigned NewFileMode() { return static_cast<mode_t>(0666) & ~CurrentUmask(); }

AtomicFile::AtomicFile(const std::string& target, Visibility visibility)
    : target_(target), visibility_(visibility) {
  const std::string folder = FolderPart(target);
  int lastError = EEXIST;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string candidate = folder + TemporaryFileName();
    auto onInterrupt = std::make_unique<RemoveOnInterrupt>(candidate);
    if (File::TryOpen(candidate, File::Mode::CreateExclusive, file_)) {
      temporary_ = std::move(candidate);
      onInterrupt_ = std::move(onInterrupt);
      return;
    }
    lastError = errno;
    if (lastError != EEXIST) {
      break;
    }
  }
  throw EFileError(lastError, "Cannot create a temporary file beside " + target);
}

AtomicFile::~AtomicFile() {
  if (!committed_ && !temporary_.empty()) {
    RemoveFile(temporary_);
  }
}

void AtomicFile::Commit(bool durable) {
  if (durable) {
    file_.Sync();
  }
  if (visibility_ == Visibility::Default) {
    // A file that is replaced keeps who may read it: a private file must
    // not become readable by others because new content arrived.
    auto mode = static_cast<mode_t>(NewFileMode());
    struct stat existing {};
    if (::lstat(target_.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
      mode = existing.st_mode & 07777;
      // Only root may hand the file to its old owner; for anyone else the
      // owner is already right or cannot be changed.
      (void)!::fchown(file_.Descriptor(), existing.st_uid, existing.st_gid);
    }
    if (::fchmod(file_.Descriptor(), mode) != 0) {
      throw EFileError(errno, "Cannot set the mode of " + temporary_);
    }
  }
  file_.Close();
  if (!RenameReplace(temporary_, target_)) {
    throw EFileError(errno, "Cannot rename " + temporary_ + " to " + target_);
  }
  committed_ = true;
  onInterrupt_.reset();
  if (durable) {
    SyncFolder(FolderPart(target_));
  }
}

}  // namespace platform
