// Ctrl+C, Ctrl+Break, closing the console, logging off and shutting down
// remove the registered temporary files and end the job as Ctrl+C does.
#include "platform/interrupt_cleanup.h"

#include <windows.h>

#include "platform/interrupt_registry.h"
#include "platform/win32/folder_entries.h"
#include "platform/win32/wide_text.h"

namespace platform {

namespace {

// The exit code of a program that Ctrl+C ended (STATUS_CONTROL_C_EXIT).
constexpr UINT kControlCExit = 0xC000013A;

void RemoveRegistered(const InterruptEntry& entry) {
  if (entry.isFolder) {
    // The job's own handles on its folders would keep them; the process
    // ends next, so they can go now.
    static bool released = false;
    if (!released) {
      ReleaseOpenFoldersForGood();
      released = true;
    }
    ::RemoveDirectoryW(WidePath(entry.name).c_str());
    return;
  }
  // Our files are open with FILE_SHARE_DELETE, so even one still being
  // written can go.
  RemoveEntry(PathInFolder(entry.folderPath, entry.name));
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
  RemoveRegisteredForGood(RemoveRegistered);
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
