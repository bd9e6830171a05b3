// Crash-safe replacement of small text files on POSIX systems.
#include "platform/replace_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/file_system.h"
#include "platform/replace_file_internal.h"

namespace platform {

namespace {

// The file that a write to `path` must replace: the target of a link.
std::string ResolveTarget(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
    return path;
  }
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) {
    return path;
  }
  std::string result(resolved);
  std::free(resolved);
  return result;
}

}  // namespace

bool ReplaceFileContents(const std::string& path, const std::string& bytes) {
  const std::string target = ResolveTarget(path);
  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  if (exists && !S_ISREG(existing.st_mode)) {
    return false;
  }
  // A file its user may not write is not replaced behind its back.
  if (exists && ::access(target.c_str(), W_OK) != 0) {
    return false;
  }
  const std::error_code error = WriteAndReplace(target, bytes, AtomicFile::Visibility::Default);
  if (!error) {
    return true;
  }
  if (!exists ||
      (error != std::errc::permission_denied && error != std::errc::operation_not_permitted)) {
    return false;
  }
  // The folder does not let us put a new file beside the old one, but the
  // file itself may be written (a settings file made writable for its users
  // in a protected folder): write it in place.
  return WriteInPlace(target, bytes);
}

bool ReplacePrivateFileContents(const std::string& path, const std::string& bytes) {
  // Each missing folder on the way is made owner-only; existing ones are
  // left as they are.
  const std::string folder = FolderPart(path);
  for (std::size_t slash = folder.find('/', 1); slash != std::string::npos;
       slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      return false;
    }
  }
  return !WriteAndReplace(path, bytes, AtomicFile::Visibility::OwnerOnly);
}

}  // namespace platform
