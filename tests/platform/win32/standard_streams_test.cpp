// A program started with no standard handles gets the NUL device on each, so
// no file of its own takes their numbers.
#include "platform/standard_streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include <array>
#include <string>

#include "platform/environment.h"
#include "platform/executable_path.h"
#include "platform/secret_input.h"
#include "platform/win32/wide_text.h"

namespace {

// The order matters: the index is the C runtime's descriptor number, 0 to 2, and the child's loop
// looks up the matching Win32 handle by it.
constexpr std::array<DWORD, 3> kStandardHandles = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE,
                                                   STD_ERROR_HANDLE};

// Runs in the child that ClosedStandardHandlesGetNul starts.
TEST(Win32StandardStreamsChild, FillsWhatWasNotGiven) {
  // The variable is both the sign that this is the child and the path of the marker file to
  // create. In an ordinary run it is not set and the test skips.
  const auto marker = platform::EnvironmentVariable("LOMRE_TEST_NO_STANDARD_HANDLES");
  if (!marker) {
    GTEST_SKIP() << "runs in the child that Win32StandardStreams.ClosedStandardHandlesGetNul "
                    "starts";
  }
  ASSERT_TRUE(platform::FillClosedStandardDescriptors());
  for (int fd = 0; fd < 3; ++fd) {
    // Still reported as closed after NUL has been put in place, so that later code can tell a
    // stream that was not given from an empty one.
    EXPECT_TRUE(platform::StandardDescriptorWasClosed(fd)) << fd;
    EXPECT_NE(::_get_osfhandle(fd), -1) << fd;
    // The C runtime's descriptor and the Win32 standard handle are separate tables, so both are
    // checked for each stream.
    HANDLE handle = ::GetStdHandle(kStandardHandles.at(static_cast<std::size_t>(fd)));
    EXPECT_TRUE(handle != nullptr && handle != INVALID_HANDLE_VALUE) << fd;
  }
  const int opened = ::_wopen(L"NUL", _O_RDONLY);
  // The C runtime hands out the lowest free number, so 3 or more shows that 0, 1 and 2 are taken.
  EXPECT_GE(opened, 3);
  ::_close(opened);
  char byte = 0;
  // NUL reads as the end of the file at once and accepts whatever is written to it.
  EXPECT_EQ(::_read(0, &byte, 1), 0);
  EXPECT_EQ(::_write(2, "x", 1), 1);
  // Standard input was closed, not empty.
  EXPECT_EQ(platform::ReadFirstLineOfDescriptor(0).reason, "Bad file descriptor");
  // Tells the parent that the checks ran (it sees no output of ours).
  HANDLE ran = ::CreateFileW(platform::Widen(*marker).c_str(), GENERIC_WRITE, 0, nullptr,
                             CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(ran, INVALID_HANDLE_VALUE);
  ::CloseHandle(ran);
}

TEST(Win32StandardStreams, ClosedStandardHandlesGetNul) {
  const std::wstring program = platform::Widen(platform::ExecutablePath());
  // The path is quoted because it may hold spaces. The string is not const, since CreateProcessW
  // may write into the command line it is given.
  std::wstring commandLine =
      L"\"" + program + L"\" --gtest_filter=Win32StandardStreamsChild.FillsWhatWasNotGiven";
  std::array<wchar_t, MAX_PATH + 1> folder{};
  ::GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
  // The process id keeps test programs running side by side apart. A leftover of the same name is
  // deleted first, because the child creates the file with CREATE_NEW, which fails on an existing
  // one.
  const std::wstring marker = std::wstring(folder.data()) + L"lomre-standard-streams-" +
                              std::to_wstring(::GetCurrentProcessId());
  ::DeleteFileW(marker.c_str());
  ::SetEnvironmentVariableW(L"LOMRE_TEST_NO_STANDARD_HANDLES", marker.c_str());
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;  // and every one of them null
  PROCESS_INFORMATION process{};
  // With no environment block given, the child gets a copy of this process's variables. That is
  // why the marker is set just before, and cleared just after, ahead of any check that could leave
  // the test early.
  const BOOL started = ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr,
                                        FALSE, 0, nullptr, nullptr, &startup, &process);
  ::SetEnvironmentVariableW(L"LOMRE_TEST_NO_STANDARD_HANDLES", nullptr);
  ASSERT_TRUE(started);
  if (::WaitForSingleObject(process.hProcess, 60'000) != WAIT_OBJECT_0) {
    ::TerminateProcess(process.hProcess, 99);
    // Does not end the test, so the handles are still closed and the marker deleted below.
    ADD_FAILURE() << "the child did not end within a minute";
  }
  // Starts as a failure, so the check does not pass by accident if the exit code cannot be
  // fetched.
  DWORD exitCode = 1;
  ::GetExitCodeProcess(process.hProcess, &exitCode);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  // A skipped test also exits with 0, so the exit code alone proves little. The marker file shows
  // that the child got past its skip.
  EXPECT_EQ(exitCode, 0U);
  EXPECT_NE(::GetFileAttributesW(marker.c_str()), INVALID_FILE_ATTRIBUTES)
      << "the child skipped its checks";
  ::DeleteFileW(marker.c_str());
}

TEST(Win32StandardStreams, OpenDescriptorsAreLeftAlone) {
  // This process was started with its standard handles (ctest's pipes).
  const std::array<intptr_t, 3> before = {::_get_osfhandle(0), ::_get_osfhandle(1),
                                          ::_get_osfhandle(2)};
  ASSERT_TRUE(platform::FillClosedStandardDescriptors());
  for (int fd = 0; fd < 3; ++fd) {
    // A negative value means the descriptor had no handle to begin with, so there is nothing to
    // compare and it is passed over.
    if (before.at(static_cast<std::size_t>(fd)) >= 0) {
      EXPECT_FALSE(platform::StandardDescriptorWasClosed(fd)) << fd;
      EXPECT_EQ(::_get_osfhandle(fd), before.at(static_cast<std::size_t>(fd))) << fd;
    }
  }
}

}  // namespace
