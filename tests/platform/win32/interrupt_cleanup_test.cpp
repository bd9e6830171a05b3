// Ctrl+C and Ctrl+Break on Windows: a child process, this test program run
// again on a console of its own, registers files and a folder it made, sends
// itself the console event, and ends as Ctrl+C ends a program, with
// everything registered gone; an install step under way finishes first.
#include "platform/interrupt_cleanup.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/open_folder.h"
#include "platform_skips.h"
#include "win32_files.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;
using win32_files::Exists;

constexpr DWORD kControlCExit = 0xC000013A;
constexpr wchar_t kChildVariable[] = L"LOMRE_TEST_INTERRUPT_CHILD";

void CreateIn(const platform::OpenFolder& folder, const std::string& name, platform::File& file) {
  if (folder.CreateExclusive(name, file)) {
    std::_Exit(3);
  }
  DWORD written = 0;
  ::WriteFile(reinterpret_cast<HANDLE>(file.Handle()), "temporary", 9, &written, nullptr);
}

// Exit codes of a child that could not get as far as the event.
constexpr DWORD kChildSetupFailed = 3;
constexpr DWORD kNoConsoleEvent = 4;

// The child's part: `mode` is "files", "open-in-made" or "hold", `event` "c" or "break",
// `dir` the test's folder. Sends the console event to itself, as a person's
// Ctrl+C reaches every program on the console, and ends only by it.
[[noreturn]] void RunChild(const std::string& mode, const std::string& event,
                           const std::string& dir) {
  platform::InstallInterruptCleanup();
  const platform::OpenFolder folder(dir);
  const platform::RemoveOnInterrupt registered(folder, "registered.tmp");
  platform::File open;  // still open when the event comes
  CreateIn(folder, "registered.tmp", open);
  {
    const platform::RemoveOnInterrupt released(folder, "released.tmp");
    platform::File file;
    CreateIn(folder, "released.tmp", file);
  }
  const auto made = platform::RemoveOnInterrupt::MakeFolder(dir + "\\made");
  if (!made) {
    std::_Exit(kChildSetupFailed);
  }
  // Held open, as a job holds the folder it writes into.
  const platform::OpenFolder madeFolder(dir + "\\made");
  const platform::RemoveOnInterrupt inner(madeFolder, "inner.tmp");
  platform::File innerFile;
  CreateIn(madeFolder, "inner.tmp", innerFile);
  if (mode != "open-in-made") {
    innerFile.Close();  // finished, as most of a job's files are
  }
  std::optional<platform::HoldInterrupts> hold;
  if (mode == "hold") {
    hold.emplace();
  }
  if (::GenerateConsoleCtrlEvent(event == "c" ? CTRL_C_EVENT : CTRL_BREAK_EVENT, 0) == 0) {
    std::_Exit(kNoConsoleEvent);
  }
  if (hold) {
    // The event has arrived on a thread of its own by now, and waits.
    ::Sleep(1500);
    WriteFile(dir + "\\step-done", "done");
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
  const std::string text = platform::Narrow(std::wstring(value, length));
  const auto first = text.find('|');
  const auto second = text.find('|', first + 1);
  RunChild(text.substr(0, first), text.substr(first + 1, second - first - 1),
           text.substr(second + 1));
}();

// Runs this program as the child on a console of its own, and returns its
// exit code; fails the test when it does not end within 30 seconds.
std::optional<DWORD> RunChildProcess(const std::string& mode, const std::string& event,
                                     const TempDir& work) {
  wchar_t self[MAX_PATH + 1] = {};
  ::GetModuleFileNameW(nullptr, self, MAX_PATH + 1);
  const std::wstring value = platform::Widen(mode + "|" + event + "|" + work.path());
  ::SetEnvironmentVariableW(kChildVariable, value.c_str());
  std::wstring commandLine = L"\"" + std::wstring(self) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION process{};
  const BOOL started = ::CreateProcessW(self, commandLine.data(), nullptr, nullptr, FALSE,
                                        CREATE_NEW_CONSOLE, nullptr, nullptr, &startup, &process);
  ::SetEnvironmentVariableW(kChildVariable, nullptr);
  if (started == 0) {
    ADD_FAILURE() << "cannot start the child: " << ::GetLastError();
    return std::nullopt;
  }
  std::optional<DWORD> exitCode;
  if (::WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0) {
    DWORD code = 0;
    ::GetExitCodeProcess(process.hProcess, &code);
    exitCode = code;
  } else {
    ADD_FAILURE() << "the child did not end by the console event";
    ::TerminateProcess(process.hProcess, 1);
    ::WaitForSingleObject(process.hProcess, INFINITE);
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return exitCode;
}

class InterruptCleanupWin32 : public ::testing::TestWithParam<const char*> {};

constexpr char kWineSendsNoBreak[] =
    "Wine's GenerateConsoleCtrlEvent does not send Ctrl+Break to a console's processes";

TEST_P(InterruptCleanupWin32, RemovesRegisteredFilesAndFoldersAndEndsAsCtrlC) {
  ASSERT_FALSE(kIsChild);
  const TempDir work;
  WriteFile(work / "kept.txt", "stays");
  const auto exitCode = RunChildProcess("files", GetParam(), work);
  ASSERT_TRUE(exitCode);
  if (*exitCode == kNoConsoleEvent && testing_support::RunningUnderWine()) {
    GTEST_SKIP() << kWineSendsNoBreak;
  }
  EXPECT_EQ(*exitCode, kControlCExit);
  EXPECT_FALSE(Exists(work / "registered.tmp"));
  EXPECT_FALSE(Exists(work / "made/inner.tmp"));
  EXPECT_FALSE(Exists(work / "made"));
  EXPECT_EQ(ReadFile(work / "released.tmp"), "temporary");
  EXPECT_EQ(ReadFile(work / "kept.txt"), "stays");
}

// The made folder goes even while a file in it is still being written.
// Also where a removed file keeps its name until its last handle closes
// (Windows before 10 1809, FAT32 and exFAT drives, Wine): the file moves out
// of the made folder first.
TEST_P(InterruptCleanupWin32, RemovesAMadeFolderWhoseFileIsStillOpen) {
  const TempDir work;
  const auto exitCode = RunChildProcess("open-in-made", GetParam(), work);
  ASSERT_TRUE(exitCode);
  if (*exitCode == kNoConsoleEvent && testing_support::RunningUnderWine()) {
    GTEST_SKIP() << kWineSendsNoBreak;
  }
  EXPECT_EQ(*exitCode, kControlCExit);
  EXPECT_FALSE(Exists(work / "made/inner.tmp"));
  EXPECT_FALSE(Exists(work / "made"));
  // Nothing is left where the file went: only the file the child let go.
  EXPECT_EQ(testing_support::ListFolder(work.path()), std::vector<std::string>{"released.tmp"});
}

TEST_P(InterruptCleanupWin32, HeldInterruptWaitsForTheStep) {
  const TempDir work;
  const auto exitCode = RunChildProcess("hold", GetParam(), work);
  ASSERT_TRUE(exitCode);
  if (*exitCode == kNoConsoleEvent && testing_support::RunningUnderWine()) {
    GTEST_SKIP() << kWineSendsNoBreak;
  }
  EXPECT_EQ(*exitCode, kControlCExit);
  // The step finished before the cleanup ran.
  EXPECT_EQ(ReadFile(work / "step-done"), "done");
  EXPECT_FALSE(Exists(work / "registered.tmp"));
  EXPECT_FALSE(Exists(work / "made"));
}

INSTANTIATE_TEST_SUITE_P(ConsoleEvents, InterruptCleanupWin32, ::testing::Values("c", "break"),
                         [](const auto& param) {
                           return std::string(param.param) == "c" ? "CtrlC" : "CtrlBreak";
                         });

}  // namespace
