// Path pieces: splitting and joining paths by the system's separators.
#include "platform/file_system.h"

#include <string>

namespace platform {

namespace {

#ifdef _WIN32
constexpr bool kWindowsPaths = true;
#else
constexpr bool kWindowsPaths = false;
#endif

bool IsSeparator(char c) { return c == kPathSeparator || (kWindowsPaths && c == '/'); }

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// "C:" on Windows: a drive, with no separator after it.
bool HasDrive(const std::string& path) {
  return kWindowsPaths && path.size() >= 2 && path[1] == ':' && IsDriveLetter(path[0]);
}

// Where the name starts: after the last separator, or on Windows after a
// drive's colon ("C:name" names "name" in drive C's current folder).
std::size_t NameStart(const std::string& path) {
  for (std::size_t i = path.size(); i > 0; --i) {
    if (IsSeparator(path[i - 1])) {
      return i;
    }
  }
  return HasDrive(path) ? 2 : 0;
}

// The length of the root at the start of `path` that keeps its separator:
// "/" (and "\" on Windows); on Windows also "C:\" and "\\server\share\".
std::size_t RootLength(const std::string& path) {
  if (path.empty() || !kWindowsPaths) {
    return path.empty() ? 0 : 1;
  }
  if (HasDrive(path)) {
    return path.size() >= 3 && IsSeparator(path[2]) ? 3 : 2;
  }
  if (path.size() >= 3 && IsSeparator(path[0]) && IsSeparator(path[1]) && !IsSeparator(path[2])) {
    // "\\server\share\": the root ends after the separator that follows the share.
    std::size_t at = 2;
    for (int part = 0; part < 2; ++part) {
      while (at < path.size() && !IsSeparator(path[at])) {
        ++at;
      }
      if (at == path.size()) {
        return at;
      }
      ++at;
    }
    return at;
  }
  return 1;
}

}  // namespace

std::string FileNamePart(const std::string& path) { return path.substr(NameStart(path)); }

std::string FolderPart(const std::string& path) { return path.substr(0, NameStart(path)); }

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) {
    return name;
  }
  if (HasDrive(folder) && folder.size() == 2) {
    return folder + name;
  }
  return WithTrailingSeparator(folder) + name;
}

std::string WithTrailingSeparator(std::string path) {
  if (path.empty() || !IsSeparator(path.back())) {
    path += kPathSeparator;
  }
  return path;
}

std::string WithoutTrailingSeparator(std::string path) {
  const std::size_t root = RootLength(path);
  while (path.size() > 1 && path.size() > root && IsSeparator(path.back())) {
    path.pop_back();
  }
  return path;
}

}  // namespace platform
