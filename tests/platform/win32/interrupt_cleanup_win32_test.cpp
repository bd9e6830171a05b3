// Ctrl+Break (and Ctrl+C) on Windows: a child process, this test program run
// again, registers files and a folder it made, is sent the console event,
// and ends as Ctrl+C ends a program with everything registered gone; an
// install step that is under way finishes first.
#include "platform/interrupt_cleanup.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "platform/open_folder.h"
#include "win32_files.h"

namespace {

using win32_files::Exists;
using win32_files::ReadFile;
using win32_files::TempFolder;
using win32_files::WriteFile;

constexpr DWORD kControlCExit = 0xC000013A;
constexpr wchar_t kChildVariable[] = L"LOMRE_TEST_INTERRUPT_CHILD";

void CreateIn(const platform::OpenFolder& folder, const std::string& name,
              platform::File& file) {
  if (folder.CreateExclusive(name, file)) {
    std::_Exit(3);
  }
  DWORD written = 0;
  ::WriteFile(reinterpret_cast<HANDLE>(file.Handle()), "temporary", 9, &written, nullptr);
}

// The child's part: `mode` is "files" or "hold", `dir` the test's folder.
// Ends only by the console event.
[[noreturn]] void RunChild(const std::string& mode, const std::string& dir) {
  platform::InstallInterruptCleanup();
  const platform::OpenFolder folder(dir);
  const platform::RemoveOnInterrupt registered(folder, "registered.tmp");
  platform::File open;  // still open and being written when the event comes
  CreateIn(folder, "registered.tmp", open);
  {
    const platform::RemoveOnInterrupt released(folder, "released.tmp");
    platform::File file;
    CreateIn(folder, "released.tmp", file);
  }
  const auto made = platform::RemoveOnInterrupt::MakeFolder(dir + "\\made");
  if (!made) {
    std::_Exit(4);
  }
  // Held open, as a job holds the folder it writes into.
  const platform::OpenFolder madeFolder(dir + "\\made");
  const platform::RemoveOnInterrupt inner(madeFolder, "inner.tmp");
  platform::File innerFile;
  CreateIn(madeFolder, "inner.tmp", innerFile);
  std::optional<platform::HoldInterrupts> hold;
  if (mode == "hold") {
    hold.emplace();
  }
  WriteFile(win32_files::FromUtf8(dir + "\\ready"), "ready");
  if (hold) {
    ::Sleep(1500);
    WriteFile(win32_files::FromUtf8(dir + "\\step-done"), "done");
    hold.reset();
  }
  for (;;) {
    ::Sleep(1000);
  }
}

// Run before the tests when this program is the child.
const bool kIsChild = [] {
  wchar_t value[4096] = {};
  const DWORD length = ::GetEnvironmentVariableW(kChildVariable, value, 4096);
  if (length == 0 || length >= 4096) {
    return false;
  }
  const std::string text = win32_files::Utf8(std::filesystem::path(value));
  const auto bar = text.find('|');
  RunChild(text.substr(0, bar), text.substr(bar + 1));
}();

struct ChildEnd {
  bool ended = false;
  DWORD exitCode = 0;
};

// Starts this program as the child in a process group of its own, waits
// until it is ready, sends it `event`, and waits for its end.
ChildEnd InterruptChild(const std::string& mode, const TempFolder& work, DWORD event) {
  wchar_t self[MAX_PATH + 1] = {};
  ::GetModuleFileNameW(nullptr, self, MAX_PATH + 1);
  const std::wstring value = win32_files::FromUtf8(mode + "|" + work.Utf8()).wstring();
  ::SetEnvironmentVariableW(kChildVariable, value.c_str());
  std::wstring commandLine = L"\"" + std::wstring(self) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  const BOOL started = ::CreateProcessW(self, commandLine.data(), nullptr, nullptr, FALSE,
                                        CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup,
                                        &process);
  ::SetEnvironmentVariableW(kChildVariable, nullptr);
  ChildEnd end;
  if (started == 0) {
    ADD_FAILURE() << "cannot start the child: " << ::GetLastError();
    return end;
  }
  for (int i = 0; i < 300 && !Exists(work / "ready"); ++i) {
    if (::WaitForSingleObject(process.hProcess, 50) == WAIT_OBJECT_0) {
      break;
    }
  }
  if (Exists(work / "ready") && ::GenerateConsoleCtrlEvent(event, process.dwProcessId) != 0 &&
      ::WaitForSingleObject(process.hProcess, 15000) == WAIT_OBJECT_0) {
    end.ended = true;
    ::GetExitCodeProcess(process.hProcess, &end.exitCode);
  } else {
    ::TerminateProcess(process.hProcess, 1);
    ::WaitForSingleObject(process.hProcess, INFINITE);
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return end;
}

// A console event reaches only processes on the same console.
bool HaveConsole() { return ::GetConsoleWindow() != nullptr || ::AllocConsole() != 0; }

TEST(InterruptCleanupWin32, CtrlBreakRemovesRegisteredFilesAndFoldersAndEndsAsCtrlC) {
  ASSERT_FALSE(kIsChild);
  ASSERT_TRUE(HaveConsole());
  const TempFolder work;
  WriteFile(work / "kept.txt", "stays");
  const ChildEnd end = InterruptChild("files", work, CTRL_BREAK_EVENT);
  ASSERT_TRUE(end.ended) << "the child did not end by the console event";
  EXPECT_EQ(end.exitCode, kControlCExit);
  EXPECT_FALSE(Exists(work / "registered.tmp"));
  EXPECT_FALSE(Exists(work / "made" / "inner.tmp"));
  EXPECT_FALSE(Exists(work / "made"));
  EXPECT_EQ(ReadFile(work / "released.tmp"), "temporary");
  EXPECT_EQ(ReadFile(work / "kept.txt"), "stays");
}

TEST(InterruptCleanupWin32, HeldInterruptWaitsForTheStep) {
  ASSERT_TRUE(HaveConsole());
  const TempFolder work;
  const ChildEnd end = InterruptChild("hold", work, CTRL_BREAK_EVENT);
  ASSERT_TRUE(end.ended) << "the child did not end by the console event";
  EXPECT_EQ(end.exitCode, kControlCExit);
  // The step finished before the cleanup ran.
  EXPECT_EQ(ReadFile(work / "step-done"), "done");
  EXPECT_FALSE(Exists(work / "registered.tmp"));
  EXPECT_FALSE(Exists(work / "made"));
}

}  // namespace
