// What the Windows-only platform cases need beyond the shared test support
// (scratch folders, whole-file reads and writes, UTF-8 paths): attributes
// read directly, a snapshot that shows the read-only attribute, a file held
// as another program holds it, and symbolic links where this process may
// make them. Paths are UTF-8, as the platform layer names them.
#pragma once

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "platform/win32/wide_text.h"
#include "test_support.h"

namespace win32_files {

inline DWORD Attributes(const std::string& path) {
  return ::GetFileAttributesW(platform::Widen(path).c_str());
}

inline bool Exists(const std::string& path) { return Attributes(path) != INVALID_FILE_ATTRIBUTES; }

inline bool IsReadOnly(const std::string& path) {
  const DWORD attributes = Attributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// Every name in the folder with what it holds (a folder as "<folder>") and
// its read-only attribute. A file that another program holds shared with
// nobody cannot be read and shows as empty, so a case that holds one can
// still show that nothing else changed.
inline std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> state;
  for (const auto& entry : std::filesystem::directory_iterator(testing_support::PathOf(folder))) {
    const std::string path = testing_support::Utf8Of(entry.path());
    std::string what;
    if (entry.is_directory()) {
      what = "<folder>";
    } else {
      std::ifstream in(entry.path(), std::ios::binary);
      what.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (IsReadOnly(path)) {
      what += " (read-only)";
    }
    state[testing_support::Utf8Of(entry.path().filename())] = what;
  }
  return state;
}

// Opens a file as another program would that lets nobody else in (share
// mode 0): renaming or removing it fails while this is open.
class HeldOpen {
 public:
  explicit HeldOpen(const std::string& path)
      : handle_(::CreateFileW(platform::Widen(path).c_str(), GENERIC_READ, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~HeldOpen() {
    if (handle_ != INVALID_HANDLE_VALUE) {
      ::CloseHandle(handle_);
    }
  }
  HeldOpen(const HeldOpen&) = delete;
  HeldOpen& operator=(const HeldOpen&) = delete;
  bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

// Makes a symbolic link, where this process may: Windows asks for a
// privilege or developer mode, and Wine's CreateSymbolicLinkW reports
// success without making anything. Returns why not, or "" once the link is
// there.
inline std::string MakeLink(const std::string& link, const std::string& target, bool folder) {
  if (!::CreateSymbolicLinkW(platform::Widen(link).c_str(), platform::Widen(target).c_str(),
                             folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0)) {
    return "this process may not make symbolic links (error " + std::to_string(::GetLastError()) +
           ")";
  }
  const DWORD attributes = Attributes(link);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return "CreateSymbolicLinkW made no link (Wine's does nothing)";
  }
  return {};
}

}  // namespace win32_files
