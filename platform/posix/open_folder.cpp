// A folder held open by its descriptor, for creating and renaming in it.
#include "platform/open_folder.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "platform/last_error.h"
#include "platform/posix/descriptor.h"

namespace platform {

namespace {

// CAP_FOWNER in the effective set: the right to act on files of any owner.
bool MayActForAnyOwner() {
  __user_cap_header_struct header{};
  header.version = _LINUX_CAPABILITY_VERSION_3;
  header.pid = 0;
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (::syscall(SYS_capget, &header, data) != 0) {
    return ::geteuid() == 0;
  }
  return (data[CAP_TO_INDEX(CAP_FOWNER)].effective & CAP_TO_MASK(CAP_FOWNER)) != 0;
}

// The file-creation mask, taken while the program starts, before any thread
// exists: umask() can only be read by setting it, which would race with
// other threads creating files. Nothing in the program changes it later.
mode_t ReadUmask() noexcept {
  const mode_t mask = ::umask(077);
  ::umask(mask);
  return mask;
}

const mode_t kUmaskAtStart = ReadUmask();

// The mode a new file normally gets: 0666 less the umask the program
// started with.
mode_t NewFileMode() { return static_cast<mode_t>(0666) & ~kUmaskAtStart; }

}  // namespace

OpenFolder::OpenFolder(const std::string& path, Rights rights) : path_(path) {
  // O_PATH asks for no right on the folder itself; the calls made relative
  // to it check the rights each needs.
  const int access = rights == Rights::Read ? O_RDONLY : O_PATH;
  int fd = -1;
  do {
    fd = ::open(path.c_str(), access | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    throw EFileError(errno, "Cannot open folder " + path);
  }
  handle_ = fd;
}

OpenFolder::~OpenFolder() { ::close(Fd(handle_)); }

OpenFolder::Kind OpenFolder::KindOf(const std::string& name) const {
  struct stat st {};
  if (::fstatat(Fd(handle_), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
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
  return ::fstatat(Fd(handle_), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0;
}

std::error_code OpenFolder::CreateExclusive(const std::string& name, File& out) const {
  int fd = -1;
  do {
    // O_EXCL with O_CREAT never follows a link at the name.
    fd = ::openat(Fd(handle_), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    return LastError();
  }
  out = File(fd, path_ + "/" + name);
  return {};
}

std::size_t OpenFolder::NameMax() const {
  const long most = ::fpathconf(Fd(handle_), _PC_NAME_MAX);
  // No limit known: the one of every Linux file system in use.
  return most > 0 ? static_cast<std::size_t>(most) : std::size_t{255};
}

bool OpenFolder::MayReplace(const std::string& name) const {
  struct stat folder {};
  struct stat file {};
  if (::fstat(Fd(handle_), &folder) != 0 || (folder.st_mode & S_ISVTX) == 0 ||
      ::fstatat(Fd(handle_), name.c_str(), &file, AT_SYMLINK_NOFOLLOW) != 0) {
    return true;  // not sticky, or nothing there to replace
  }
  const uid_t self = ::geteuid();
  return self == file.st_uid || self == folder.st_uid || MayActForAnyOwner();
}

std::error_code OpenFolder::PrepareInstall(const std::string& from, const std::string& to,
                                           bool readOnly) const {
  mode_t mode = NewFileMode();
  struct stat existing {};
  if (::fstatat(Fd(handle_), to.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISREG(existing.st_mode)) {
    // A private file must not become readable by others because new content
    // arrived.
    mode = existing.st_mode & 07777;
    // Only root may hand the file to its old owner; for anyone else the
    // owner is already right or cannot be changed.
    (void)!::fchownat(Fd(handle_), from.c_str(), existing.st_uid, existing.st_gid,
                      AT_SYMLINK_NOFOLLOW);
  }
  if (readOnly) {
    mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  }
  // `from` is this job's own file, created exclusively: no link to follow.
  if (::fchmodat(Fd(handle_), from.c_str(), mode, 0) != 0) {
    return LastError();
  }
  return {};
}

std::size_t OpenFolder::NameLength(const std::string& name) { return name.size(); }

void OpenFolder::SyncNames() const {
  // The folder may be open for searching only (O_PATH), which cannot be
  // synced: sync it through a descriptor of its own.
  const int fd = ::openat(Fd(handle_), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

std::error_code OpenFolder::RenameReplace(const std::string& from, const std::string& to) const {
  // rename() replaces the directory entry itself, so a link at `to` is
  // replaced and never followed.
  if (::renameat(Fd(handle_), from.c_str(), Fd(handle_), to.c_str()) != 0) {
    return LastError();
  }
  return {};
}

std::error_code OpenFolder::Remove(const std::string& name) const {
  if (::unlinkat(Fd(handle_), name.c_str(), 0) != 0) {
    return LastError();
  }
  return {};
}

}  // namespace platform
