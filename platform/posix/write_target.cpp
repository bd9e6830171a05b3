// What a path names before a new file replaces it.
#include "platform/write_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/file_system.h"
#include "platform/posix/replace_rules.h"

namespace platform {

namespace {

// As many links as the kernel follows in one path before it gives up.
constexpr int kMaxLinks = 40;

// The end of the chain of links at a path, as read link by link.
struct LinkWalk {
  WriteTarget target;
  struct stat end {};  // valid when the chain ends at something
  int links = 0;       // links passed
};

WriteTarget::Kind KindOf(const struct stat& info) {
  if (S_ISREG(info.st_mode)) {
    return (info.st_mode & S_IWUSR) != 0 ? WriteTarget::Kind::Regular : WriteTarget::Kind::ReadOnly;
  }
  if (S_ISDIR(info.st_mode)) {
    return WriteTarget::Kind::Folder;
  }
  return WriteTarget::Kind::Special;
}

LinkWalk WalkLinks(const std::string& path) {
  LinkWalk walk;
  walk.target.path = path;
  for (; walk.links <= kMaxLinks; ++walk.links) {
    struct stat info {};
    if (::lstat(walk.target.path.c_str(), &info) != 0) {
      walk.target.kind = WriteTarget::Kind::New;
      return walk;
    }
    if (!S_ISLNK(info.st_mode)) {
      walk.target.kind = KindOf(info);
      walk.end = info;
      return walk;
    }
    std::vector<char> link(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
    const ssize_t length = ::readlink(walk.target.path.c_str(), link.data(), link.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= link.size()) {
      break;
    }
    const std::string next(link.data(), static_cast<std::size_t>(length));
    walk.target.path = next.front() == kPathSeparator ? next : FolderPart(walk.target.path) + next;
  }
  walk.target.kind = WriteTarget::Kind::Unresolved;
  return walk;
}

}  // namespace

WriteTarget ExamineWriteTarget(const std::string& path) {
  // The kernel follows the links first, under its own rules for this
  // process. O_PATH opens nothing for reading or writing: no FIFO is waited
  // on, no device is touched, and a file without read permission is no
  // error.
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  const int openError = fd < 0 ? errno : 0;
  struct stat opened {};
  const bool haveOpened = fd >= 0 && ::fstat(fd, &opened) == 0;
  if (fd >= 0) {
    ::close(fd);
  }

  // The name to replace is the end of the chain, so the link stays a link.
  LinkWalk walk = WalkLinks(path);
  if (fd < 0) {
    if ((openError == EACCES || openError == EPERM) && walk.links > 0) {
      walk.target.kind = WriteTarget::Kind::LinkRefused;
    } else if (openError == ELOOP) {
      walk.target.kind = WriteTarget::Kind::Unresolved;
    }
    return walk.target;
  }
  // The kernel's file and the end of the chain must be one file; when they
  // differ, a link changed in between and neither answer can be trusted.
  const bool sameFile = haveOpened && walk.target.kind != WriteTarget::Kind::New &&
                        walk.target.kind != WriteTarget::Kind::Unresolved &&
                        walk.end.st_dev == opened.st_dev && walk.end.st_ino == opened.st_ino;
  walk.target.kind = sameFile ? KindOf(opened) : WriteTarget::Kind::Unresolved;
  // Whose file it is counts as much as what it is: the commit asks again.
  struct stat folder {};
  const std::string folderPath = FolderPart(walk.target.path);
  if (walk.target.kind == WriteTarget::Kind::Regular &&
      ::stat(folderPath.empty() ? "." : folderPath.c_str(), &folder) == 0 &&
      !MayReplaceFileOf(folder, walk.end)) {
    walk.target.kind = WriteTarget::Kind::OthersFile;
  }
  return walk.target;
}

}  // namespace platform
