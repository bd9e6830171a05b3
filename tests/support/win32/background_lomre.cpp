// The console build running in the background, on Windows: started with
// CreateProcessW, its standard streams on NUL.
#include "background_lomre.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "child_process.h"
#include "test_support.h"

namespace testing_support {

namespace {

// Starts the console program without waiting for it and lets the test poll, wait or abandon it.
// The constructor keeps the process handle as an integer, and this helper turns it back for each
// call. Finished records the exit code once, after which Wait and the destructor no longer wait
// for the process.
HANDLE AsHandle(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }

}  // namespace

BackgroundLomre::BackgroundLomre(const std::vector<std::string>& args,
                                 const std::vector<std::string>& extraEnv) {
  std::wstring commandLine = CommandLineOf(LomreArgv(args));
  std::wstring environment = EnvironmentBlock(extraEnv);
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE nul = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           &inherit, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  // One inheritable handle, open for both reading and writing, serves all three streams.
  startup.hStdInput = startup.hStdOutput = startup.hStdError = nul;
  PROCESS_INFORMATION info{};
  const BOOL started =
      CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                     CREATE_UNICODE_ENVIRONMENT, environment.data(), nullptr, &startup, &info);
  EXPECT_TRUE(started) << "CreateProcessW: error " << GetLastError();
  // The child has its own inherited copy, so this one can go whether or not the start succeeded.
  CloseHandle(nul);
  if (started) {
    CloseHandle(info.hThread);
    process_ = reinterpret_cast<std::intptr_t>(info.hProcess);
  } else {
    // With no process to wait for, the object counts as finished from the start, and Wait returns
    // -1 at once.
    finished_ = true;
    status_ = -1;
  }
}

BackgroundLomre::~BackgroundLomre() {
  if (!finished_) {
    TerminateProcess(AsHandle(process_), 1);
    // Termination is only requested by the call above; waiting makes sure the process has ended
    // before its handle is closed.
    Wait();
  }
  if (process_ != 0) {
    CloseHandle(AsHandle(process_));
  }
}

bool BackgroundLomre::Finished() {
  // A timeout of 0 only polls, so this returns at once while the program runs.
  if (!finished_ && WaitForSingleObject(AsHandle(process_), 0) == WAIT_OBJECT_0) {
    DWORD code = 0;
    GetExitCodeProcess(AsHandle(process_), &code);
    status_ = static_cast<int>(code);
    finished_ = true;
  }
  return finished_;
}

int BackgroundLomre::Wait() {
  if (!finished_) {
    WaitForSingleObject(AsHandle(process_), INFINITE);
    Finished();
  }
  return status_;
}

bool ExitedWith(int status, int code) { return status == code; }

}  // namespace testing_support
