// A folder held open by its descriptor, for creating and renaming in it.
#include "platform/open_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/descriptor.h"
#include "platform/posix/last_error.h"
#include "platform/posix/replace_rules.h"

namespace platform {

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
  if (::fstat(Fd(handle_), &folder) != 0 ||
      ::fstatat(Fd(handle_), name.c_str(), &file, AT_SYMLINK_NOFOLLOW) != 0) {
    return true;  // nothing there to replace
  }
  return MayReplaceFileOf(folder, file);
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
