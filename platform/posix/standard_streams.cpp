// Fills closed standard descriptors with /dev/null.
#include "platform/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace platform {

namespace {

constexpr int kStandardCount = 3;

// Written once, before any thread exists.
std::array<bool, kStandardCount> closedAtStart{};

bool IsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

}  // namespace

bool FillClosedStandardDescriptors() {
  for (int fd = 0; fd < kStandardCount; ++fd) {
    if (IsOpen(fd)) {
      continue;
    }
    // The lowest free number is taken: this one, as those below it are open.
    // Not close-on-exec: a program started from here gets them as well.
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened != fd) {
      if (opened >= 0) {
        ::close(opened);
      }
      return false;
    }
    closedAtStart.at(static_cast<std::size_t>(fd)) = true;
  }
  return true;
}

// POSIX systems write bytes as they are.
void KeepStandardStreamBytes() {}

bool StandardDescriptorWasClosed(int fd) {
  return fd >= 0 && fd < kStandardCount && closedAtStart.at(static_cast<std::size_t>(fd));
}

}  // namespace platform
