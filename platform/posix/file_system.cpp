// Existence tests, attributes, times and folders on POSIX systems.
#include "platform/file_system.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace platform {

namespace {

// Answers questions about paths and changes files and folders by name, reporting failure as false
// or no value instead of throwing. Tests that go through StatFollow look at what a link leads to;
// PathExists, IsLink, ApplyAttributes and RemoveFile use lstat and look at the link itself. A
// dangling link therefore exists for PathExists but not for FileExists.
bool StatFollow(const std::string& path, struct stat& st) {
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

}  // namespace

bool FileExists(const std::string& path) {
  struct stat st {};
  return StatFollow(path, st) && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  return StatFollow(path, st) && S_ISDIR(st.st_mode);
}

bool PathExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

bool IsLink(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::string CurrentFolder() {
  std::error_code ec;
  auto path = std::filesystem::current_path(ec);
  return ec ? std::string(".") : path.string();
}

bool SetCurrentFolder(const std::string& path) {
  return !path.empty() && ::chdir(path.c_str()) == 0;
}

// Looks at the owner's write bit alone, not at whether this process may write: 0444 is read-only,
// 0644 is not.
bool IsReadOnly(const std::string& path) {
  struct stat st {};
  return StatFollow(path, st) && (st.st_mode & S_IWUSR) == 0;
}

bool ApplyAttributes(const std::string& path, std::uint32_t attributes) {
  if ((attributes & kAttrReadOnly) == 0) {
    return true;
  }
  struct stat st {};
  // chmod follows links, so a link is refused here to keep the mode of its target from changing.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return false;
  }
  // Clears the three write bits and keeps the other permission bits, so 0644 becomes 0444; 07777
  // drops the file type.
  return ::chmod(path.c_str(),
                 st.st_mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH) & 07777) == 0;
}

std::optional<FileTime> LastWriteTime(const std::string& path) {
  struct stat st {};
  if (!StatFollow(path, st)) {
    return std::nullopt;
  }
  return FileTime{static_cast<std::int64_t>(st.st_mtim.tv_sec),
                  static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
}

std::optional<std::uint64_t> FileSize(const std::string& path) {
  struct stat st {};
  if (!StatFollow(path, st) || !S_ISREG(st.st_mode)) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(st.st_size);
}

bool RemoveFile(const std::string& path) {
  struct stat st {};
  // A link is removed itself, even one to a folder, because lstat doesn't follow it.
  if (path.empty() || ::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
    return false;
  }
  return ::unlink(path.c_str()) == 0;
}

bool RemoveEmptyFolder(const std::string& path) { return ::rmdir(path.c_str()) == 0; }

bool CreateDirectories(const std::string& path) {
  if (path.empty()) {
    return false;
  }
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  // The outcome is judged by what is there now, so a folder that already existed counts as
  // success.
  return DirectoryExists(path);
}

}  // namespace platform
