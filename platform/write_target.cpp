// What a path names before a new file replaces it.
#include "platform/write_target.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/file_system.h"

namespace platform {

namespace {

// As many links as the kernel follows in one path before it gives up.
constexpr int kMaxLinks = 40;

}  // namespace

WriteTarget ExamineWriteTarget(const std::string& path) {
  WriteTarget target;
  target.path = path;
  // Hop 0 examines the path itself, so a chain of 40 links still resolves and one of 41 ends as
  // Unresolved.
  for (int hop = 0; hop <= kMaxLinks; ++hop) {
    struct stat info {};
    // After a hop the path already names the link's target, so a link to a missing name gives New
    // with that name.
    if (::lstat(target.path.c_str(), &info) != 0) {
      target.kind = WriteTarget::Kind::New;
      return target;
    }
    if (S_ISREG(info.st_mode)) {
      target.kind =
          (info.st_mode & S_IWUSR) != 0 ? WriteTarget::Kind::Regular : WriteTarget::Kind::ReadOnly;
      return target;
    }
    if (S_ISDIR(info.st_mode)) {
      target.kind = WriteTarget::Kind::Folder;
      return target;
    }
    if (!S_ISLNK(info.st_mode)) {
      target.kind = WriteTarget::Kind::Special;
      return target;
    }
    // The size may be reported as 0, hence 255. The spare byte shows below whether the text
    // fitted: a full buffer may mean a cut one.
    std::vector<char> link(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
    const ssize_t length = ::readlink(target.path.c_str(), link.data(), link.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= link.size()) {
      break;
    }
    const std::string next(link.data(), static_cast<std::size_t>(length));
    // A link /a/b to "c" gives /a/c, one to "/c" gives /c.
    target.path = next.front() == kPathSeparator ? next : FolderPart(target.path) + next;
  }
  target.kind = WriteTarget::Kind::Unresolved;
  return target;
}

}  // namespace platform
