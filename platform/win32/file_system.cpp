// Existence tests, attributes, times and folders on Windows.
#include "platform/file_system.h"

#include <windows.h>

#include <filesystem>
#include <system_error>

#include "platform/win32/file_facts.h"
#include "platform/win32/wide_text.h"

namespace platform {

namespace {

// The attributes of what is at `path` itself, links not followed.
DWORD OwnAttributes(const std::string& path) {
  return path.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(WidePath(path).c_str());
}

// The attributes SetFileAttributesW takes.
constexpr DWORD kSettable = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE |
                            FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM |
                            FILE_ATTRIBUTE_TEMPORARY;

}  // namespace

bool FileExists(const std::string& path) {
  const auto facts = DescribePath(path);
  return facts && facts->IsRegular();
}

bool DirectoryExists(const std::string& path) {
  const auto facts = DescribePath(path);
  return facts && facts->disk && facts->IsFolder();
}

bool PathExists(const std::string& path) { return OwnAttributes(path) != INVALID_FILE_ATTRIBUTES; }

bool IsLink(const std::string& path) { return LinkTagAt(path) != 0; }

std::string CurrentFolder() {
  const DWORD needed = ::GetCurrentDirectoryW(0, nullptr);
  std::wstring folder(needed, L'\0');
  const DWORD length = needed == 0 ? 0 : ::GetCurrentDirectoryW(needed, folder.data());
  if (length == 0 || length >= needed) {
    return ".";
  }
  folder.resize(length);
  return WithoutTrailingSeparator(Narrow(folder));
}

bool SetCurrentFolder(const std::string& path) {
  return !path.empty() && ::SetCurrentDirectoryW(Widen(path).c_str()) != 0;
}

bool IsReadOnly(const std::string& path) {
  const auto facts = DescribePath(path);
  return facts && facts->IsRegular() && facts->IsReadOnly();
}

bool ApplyAttributes(const std::string& path, std::uint32_t attributes) {
  if ((attributes & kAttrReadOnly) == 0) {
    return true;
  }
  // The file itself, never a folder or what a link names.
  const DWORD own = OwnAttributes(path);
  if (own == INVALID_FILE_ATTRIBUTES ||
      (own & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    return false;
  }
  return ::SetFileAttributesW(WidePath(path).c_str(),
                              (own & kSettable) | FILE_ATTRIBUTE_READONLY) != 0;
}

std::optional<FileTime> LastWriteTime(const std::string& path) {
  const auto facts = DescribePath(path);
  if (!facts || !facts->disk) {
    return std::nullopt;
  }
  return facts->lastWrite;
}

std::optional<std::uint64_t> FileSize(const std::string& path) {
  const auto facts = DescribePath(path);
  if (!facts || !facts->IsRegular()) {
    return std::nullopt;
  }
  return facts->size;
}

bool RemoveFile(const std::string& path) {
  const DWORD own = OwnAttributes(path);
  if (own == INVALID_FILE_ATTRIBUTES) {
    return false;
  }
  const std::wstring wide = WidePath(path);
  if ((own & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    // A link to a folder goes as a folder does, leaving the folder it
    // names; a real folder stays.
    return LinkTagAt(path) != 0 && ::RemoveDirectoryW(wide.c_str()) != 0;
  }
  // As unlink does, a file goes whatever its read-only attribute says.
  if ((own & FILE_ATTRIBUTE_READONLY) != 0 &&
      !::SetFileAttributesW(wide.c_str(), own & kSettable & ~FILE_ATTRIBUTE_READONLY)) {
    return false;
  }
  if (::DeleteFileW(wide.c_str())) {
    return true;
  }
  if ((own & FILE_ATTRIBUTE_READONLY) != 0) {
    ::SetFileAttributesW(wide.c_str(), own & kSettable);
  }
  return false;
}

bool RemoveEmptyFolder(const std::string& path) {
  // A link to a folder is no folder here, as rmdir sees it.
  if (path.empty() || LinkTagAt(path) != 0) {
    return false;
  }
  return ::RemoveDirectoryW(WidePath(path).c_str()) != 0;
}

bool CreateDirectories(const std::string& path) {
  if (path.empty()) {
    return false;
  }
  if (DirectoryExists(path)) {
    return true;
  }
  // Each missing folder from the top, by a path of any length.
  const std::string at = WithoutTrailingSeparator(path);
  const std::string parent = WithoutTrailingSeparator(FolderPart(at));
  if (!parent.empty() && parent != at && !DirectoryExists(parent) && !CreateDirectories(parent)) {
    return false;
  }
  ::CreateDirectoryW(WidePath(at).c_str(), nullptr);
  return DirectoryExists(path);
}

}  // namespace platform
