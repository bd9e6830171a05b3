// A fresh folder under the user's temporary folder for one test, removed
// with all it holds afterwards, and a snapshot of what a folder holds, for
// the Windows-only platform cases.
#pragma once

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "platform/random_number.h"
#include "platform/win32/wide_text.h"

namespace win32_test {

class TestFolder {
 public:
  TestFolder() {
    wchar_t base[MAX_PATH + 1] = {};
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, base);
    char name[32] = {};
    std::snprintf(name, sizeof name, "lomre-test-%016llx",
                  static_cast<unsigned long long>(platform::RandomNumber()));
    path_ = platform::Narrow(std::wstring(base, length)) + name;
    std::filesystem::create_directory(Native(path_));
  }
  ~TestFolder() {
    std::error_code ignored;
    // Read-only files go too.
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(Native(path_), ignored)) {
      ::SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    std::filesystem::remove_all(Native(path_), ignored);
  }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "\\" + name; }

  static std::filesystem::path Native(const std::string& path) {
    return std::filesystem::path(platform::Widen(path));
  }

 private:
  std::string path_;
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(TestFolder::Native(path), std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(TestFolder::Native(path), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Every name under `folder` with its content and attributes ("/" for a
// folder), so a case can show that a failure changed nothing.
inline std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> found;
  std::error_code ignored;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(TestFolder::Native(folder), ignored)) {
    const std::string path = platform::Narrow(entry.path().wstring());
    const DWORD attributes = ::GetFileAttributesW(entry.path().c_str());
    found[path] =
        entry.is_directory() ? std::string("/") : std::to_string(attributes) + ":" + ReadFile(path);
  }
  return found;
}

// Makes a symbolic link, where this process may: Windows asks for a
// privilege or developer mode, and Wine's CreateSymbolicLinkW reports
// success without making anything. Returns why not, or "" once the link is
// there.
inline std::string MakeLink(const std::string& link, const std::string& target, bool folder) {
  const std::wstring at = platform::Widen(link);
  if (!::CreateSymbolicLinkW(at.c_str(), platform::Widen(target).c_str(),
                             folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0)) {
    return "this process may not make symbolic links (error " + std::to_string(::GetLastError()) +
           ")";
  }
  const DWORD attributes = ::GetFileAttributesW(at.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return "CreateSymbolicLinkW made no link (Wine's does nothing)";
  }
  return {};
}

// Wine is not Windows: a case that meets one of its differences says so.
inline bool RunsUnderWine() {
  return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

}  // namespace win32_test
