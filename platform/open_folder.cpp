// A folder held open by its descriptor, for creating and renaming in it.
#include "platform/open_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/atomic_file.h"

namespace platform {

OpenFolder::OpenFolder(const std::string& path) : path_(path) {
  do {
    fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) {
    throw FileError(errno, "Cannot open folder " + path);
  }
}

OpenFolder::~OpenFolder() { ::close(fd_); }

OpenFolder::Kind OpenFolder::KindOf(const std::string& name) const {
  struct stat st {};
  if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return Kind::Missing;
  }
  if (S_ISREG(st.st_mode)) {
    return Kind::File;
  }
  if (S_ISLNK(st.st_mode)) {
    return Kind::Link;
  }
  if (S_ISDIR(st.st_mode)) {
    return Kind::Folder;
  }
  return Kind::Other;
}

bool OpenFolder::IsReadOnlyFile(const std::string& name) const {
  struct stat st {};
  return ::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
         (st.st_mode & S_IWUSR) == 0;
}

bool OpenFolder::CreateExclusive(const std::string& name, File& out) {
  int fd = -1;
  do {
    // O_EXCL with O_CREAT never follows a link at the name.
    fd = ::openat(fd_, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    return false;
  }
  out = File(fd, path_ + "/" + name);
  return true;
}

bool OpenFolder::Install(const std::string& from, const std::string& to, bool readOnly) {
  int fd = -1;
  do {
    fd = ::openat(fd_, from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    return false;
  }
  const File file(fd, path_ + "/" + from);
  auto mode = static_cast<mode_t>(NewFileMode());
  struct stat existing {};
  if (::fstatat(fd_, to.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISREG(existing.st_mode)) {
    // A file that is replaced keeps who may read it.
    mode = existing.st_mode & 07777;
    // Only root may hand the file to its old owner; for anyone else the
    // owner is already right or cannot be changed.
    (void)!::fchown(fd, existing.st_uid, existing.st_gid);
  }
  if (readOnly) {
    mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  }
  if (::fchmod(fd, mode) != 0) {
    return false;
  }
  return ::renameat(fd_, from.c_str(), fd_, to.c_str()) == 0;
}

bool OpenFolder::Remove(const std::string& name) { return ::unlinkat(fd_, name.c_str(), 0) == 0; }

}  // namespace platform
