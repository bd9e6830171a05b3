// Ctrl+C, Ctrl+Break, closing the console, logging off and shutting down
// remove the registered temporary files and end the job as Ctrl+C does.
#include "platform/interrupt_cleanup.h"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/interrupt_cleanup_internal.h"
#include "platform/random_number.h"
#include "platform/win32/file_facts.h"
#include "platform/win32/folder_entries.h"
#include "platform/win32/wide_text.h"

namespace platform {

namespace {

// The exit code of a program that Ctrl+C ended (STATUS_CONTROL_C_EXIT).
constexpr UINT kControlCExit = 0xC000013A;

// Which file or folder a handle is open on: the volume and the file's
// number on it.
struct FileIdentity {
  DWORD volume = 0;
  DWORD high = 0;
  DWORD low = 0;
  bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> IdentityOf(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileInformationByHandle(handle, &info) == FALSE) {
    return std::nullopt;
  }
  return FileIdentity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

std::optional<FileIdentity> IdentityAt(const std::string& folder) {
  HANDLE handle = ::CreateFileW(WidePath(folder).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return std::nullopt;
  }
  const auto identity = IdentityOf(handle);
  ::CloseHandle(handle);
  return identity;
}

// Renames the file at `from` to `to` (full paths, one volume) by its own
// handle; the file may be open elsewhere, as ours are with FILE_SHARE_DELETE.
bool MoveFileByHandle(const std::wstring& from, const std::wstring& to) {
  HANDLE file = ::CreateFileW(from.c_str(), DELETE | SYNCHRONIZE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return false;
  }
  std::vector<unsigned char> buffer(offsetof(FILE_RENAME_INFO, FileName) +
                                    (to.size() + 1) * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = FALSE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(to.size() * sizeof(wchar_t));
  std::copy(to.begin(), to.end(), info->FileName);
  info->FileName[to.size()] = L'\0';
  const bool moved = ::SetFileInformationByHandle(file, FileRenameInfo, info,
                                                  static_cast<DWORD>(buffer.size())) != FALSE;
  ::CloseHandle(file);
  return moved;
}

// What the registry held when the event came, newest first.
std::vector<InterruptEntry>& Registered() {
  static std::vector<InterruptEntry> entries;
  return entries;
}

void Collect(const InterruptEntry& entry) { Registered().push_back(entry); }

// Removes what was registered. Where Windows removes a file's name only
// when its last handle closes (before Windows 10 1809, on FAT32 and exFAT,
// under Wine), a temporary file the job still writes would keep the folder
// it is in: such a file in a folder the job made first moves out, beside
// the outermost folder the job made, and its name goes there when the
// process ends a moment later.
void RemoveCollected() {
  std::vector<FileIdentity> madeFolders;
  std::string outside;  // the folder that holds the outermost made folder
  for (const InterruptEntry& entry : Registered()) {
    if (!entry.isFolder) {
      continue;
    }
    if (const auto identity = IdentityAt(entry.name)) {
      madeFolders.push_back(*identity);
    }
    outside = Narrow(FullPath(WidePath(entry.name)));
    outside = WithoutTrailingSeparator(FolderPart(outside));
  }
  for (const InterruptEntry& entry : Registered()) {
    if (entry.isFolder) {
      continue;
    }
    const std::string folder = FinalPath(ToHandle(entry.folderHandle));
    const std::wstring path = PathInFolder(folder, entry.Name());
    const auto identity = IdentityOf(ToHandle(entry.folderHandle));
    bool inMadeFolder = false;
    for (const FileIdentity& made : madeFolders) {
      inMadeFolder = inMadeFolder || (identity && *identity == made);
    }
    if (inMadeFolder && !outside.empty()) {
      const std::wstring away = FullPath(PathInFolder(outside, TemporaryFileName()));
      if (MoveFileByHandle(path, away)) {
        RemoveEntry(away);
        continue;
      }
    }
    // Our files are open with FILE_SHARE_DELETE, so even one still being
    // written can go.
    RemoveEntry(path);
  }
  // The job's own handles on its folders would keep them; the process ends
  // next, so they can go now.
  ReleaseOpenFoldersForGood();
  for (const InterruptEntry& entry : Registered()) {
    if (entry.isFolder) {
      ::RemoveDirectoryW(WidePath(entry.name).c_str());
    }
  }
}

// Windows calls this on a thread of its own; the job's threads run on
// until the process ends.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      break;
    default:
      return FALSE;
  }
  RemoveRegisteredForGood(Collect);
  RemoveCollected();
  ::TerminateProcess(::GetCurrentProcess(), kControlCExit);
  ::ExitProcess(kControlCExit);
}

}  // namespace

bool MakeOneFolder(const std::string& path) {
  return ::CreateDirectoryW(WidePath(path).c_str(), nullptr) != 0;
}

void InstallInterruptCleanup() {
  static bool installed = false;
  if (!installed) {
    installed = ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE) != 0;
  }
}

}  // namespace platform
