// Fills closed standard descriptors with the NUL device, and keeps the C
// runtime's text mode off standard output and error.
#include "platform/standard_streams.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <array>
#include <cstdio>

namespace platform {

namespace {

constexpr int kStandardCount = 3;
constexpr std::array<DWORD, kStandardCount> kStandardHandles = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE,
                                                                STD_ERROR_HANDLE};

// Written once, before any thread exists.
std::array<bool, kStandardCount> closedAtStart{};

bool IsUsable(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

// The C runtime marks a standard descriptor it found no handle for as open
// all the same, with -1 or -2 for its handle; Windows gives null or an
// invalid handle for a standard handle that the parent did not pass.
bool IsOpen(int fd) {
  const intptr_t native = ::_get_osfhandle(fd);
  return native != -1 && native != -2 &&
         IsUsable(::GetStdHandle(kStandardHandles.at(static_cast<std::size_t>(fd))));
}

}  // namespace

bool FillClosedStandardDescriptors() {
  for (int fd = 0; fd < kStandardCount; ++fd) {
    if (IsOpen(fd)) {
      continue;
    }
    // Inheritable, as on POSIX: a program started from here gets it too.
    const int opened = ::_wopen(L"NUL", (fd == 0 ? _O_RDONLY : _O_WRONLY) | _O_BINARY);
    if (opened < 0) {
      return false;
    }
    if (opened != fd) {
      const bool moved = ::_dup2(opened, fd) == 0;
      ::_close(opened);
      if (!moved) {
        return false;
      }
    }
    // Windows' own functions, and programs started from here, see it too.
    auto* const nul =
        reinterpret_cast<HANDLE>(::_get_osfhandle(fd));  // NOLINT(performance-no-int-to-ptr)
    ::SetStdHandle(kStandardHandles.at(static_cast<std::size_t>(fd)), nul);
    closedAtStart.at(static_cast<std::size_t>(fd)) = true;
  }
  return true;
}

bool StandardDescriptorWasClosed(int fd) {
  return fd >= 0 && fd < kStandardCount && closedAtStart.at(static_cast<std::size_t>(fd));
}

void KeepStandardStreamBytes() {
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::_setmode(::_fileno(stderr), _O_BINARY);
}

}  // namespace platform
