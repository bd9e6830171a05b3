// What a path names before a new file replaces it, on Windows.
#include "platform/write_target.h"

#include <windows.h>

#include "platform/ascii_case.h"
#include "platform/win32/file_facts.h"
#include "platform/win32/wide_text.h"

namespace platform {

namespace {

// "\\.\pipe\name": opening it would connect to the pipe's server.
bool IsPipePath(const std::string& path) {
  if (path.size() < 9) {
    return false;
  }
  std::string start = LowerAscii(path.substr(0, 9));
  for (char& c : start) {
    c = c == '/' ? '\\' : c;
  }
  return start == "\\\\.\\pipe\\";
}

// A name Windows keeps for a device in every folder: CON, PRN, AUX, NUL,
// COM1 to COM9 and LPT1 to LPT9, with any extension ("NUL.txt") and
// trailing spaces. Such a name may lead to no device at all (COM1 without
// a serial port) and is still no place for a file.
bool IsDeviceName(const std::string& path) {
  const std::size_t end = path.find_last_of("\\/:");
  std::string name = end == std::string::npos ? path : path.substr(end + 1);
  name = UpperAscii(name.substr(0, name.find('.')));
  while (!name.empty() && name.back() == ' ') {
    name.pop_back();
  }
  if (name == "CON" || name == "PRN" || name == "AUX" || name == "NUL") {
    return true;
  }
  return name.size() == 4 && (name.rfind("COM", 0) == 0 || name.rfind("LPT", 0) == 0) &&
         name[3] >= '1' && name[3] <= '9';
}

WriteTarget::Kind KindOf(const FileFacts& facts) {
  if (!facts.disk) {
    return WriteTarget::Kind::Special;
  }
  if (facts.IsFolder()) {
    return WriteTarget::Kind::Folder;
  }
  return facts.IsReadOnly() ? WriteTarget::Kind::ReadOnly : WriteTarget::Kind::Regular;
}

}  // namespace

WriteTarget ExamineWriteTarget(const std::string& path) {
  WriteTarget target{path, WriteTarget::Kind::New};
  if (IsPipePath(path) || IsDeviceName(path)) {
    target.kind = WriteTarget::Kind::Special;
    return target;
  }
  const bool link = LinkTagAt(path) != 0;
  // Opened for its attributes only, links followed as Windows follows them
  // when the file is opened for writing; a device name such as NUL or COM1
  // opens as the device and shows as no disk file.
  const AttributeHandle handle(path, true);
  if (!handle.IsOpen()) {
    const DWORD error = ::GetLastError();
    if (link) {
      // A link that leads nowhere (or only in a circle), or one Windows
      // refuses to follow: its end cannot be named here.
      target.kind = error == ERROR_ACCESS_DENIED || error == ERROR_SYMLINK_NOT_SUPPORTED
                        ? WriteTarget::Kind::LinkRefused
                        : WriteTarget::Kind::Unresolved;
    } else if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
      // Something there keeps even a look at its attributes out (a file
      // the system holds open): judged by what its folder lists.
      WIN32_FILE_ATTRIBUTE_DATA own{};
      if (::GetFileAttributesExW(WidePath(path).c_str(), GetFileExInfoStandard, &own)) {
        FileFacts facts;
        facts.disk = true;
        facts.attributes = own.dwFileAttributes;
        target.kind = KindOf(facts);
      }
    }
    return target;
  }
  const auto facts = DescribeHandle(handle.Get());
  if (!facts) {
    target.kind = WriteTarget::Kind::Special;
    return target;
  }
  target.kind = KindOf(*facts);
  if (link) {
    // The file to replace is where the link leads, so the link stays.
    target.path = FinalPath(handle.Get());
    if (target.path.empty()) {
      target.path = path;
      target.kind = WriteTarget::Kind::Unresolved;
    }
  }
  return target;
}

}  // namespace platform
