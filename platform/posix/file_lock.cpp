// Whether another process could be in the way of replacing a file.
#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/file_handle.h"
#include "platform/posix/descriptor.h"

namespace platform {

bool CanOpenExclusively(const std::string& path) {
  File file;
  if (File::TryOpen(path, File::Mode::ReadWrite, file)) {
    return false;
  }
  const int fd = Fd(file.Handle());
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    return false;
  }
  ::flock(fd, LOCK_UN);
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = 0;
  probe.l_len = 0;  // the whole file
  if (::fcntl(fd, F_GETLK, &probe) != 0) {
    return false;
  }
  return probe.l_type == F_UNLCK;
}

}  // namespace platform
