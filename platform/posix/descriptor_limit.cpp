// The descriptors left under the process's limit.
#include "platform/descriptor_limit.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>

#include <cerrno>

namespace platform {

namespace {

constexpr std::size_t kPlenty = std::size_t{1} << 20;

// The descriptors open now: the entries of /proc/self/fd (less the one that
// lists them), or where /proc is missing, a probe of each number below
// `limit`.
std::size_t OpenDescriptors(rlim_t limit) {
  if (DIR* list = ::opendir("/proc/self/fd")) {
    std::size_t count = 0;
    while (const dirent* entry = ::readdir(list)) {
      if (entry->d_name[0] != '.') {
        ++count;
      }
    }
    ::closedir(list);
    return count > 0 ? count - 1 : 0;
  }
  std::size_t count = 0;
  for (rlim_t fd = 0; fd < limit && fd < kPlenty; ++fd) {
    if (::fcntl(static_cast<int>(fd), F_GETFD) != -1 || errno != EBADF) {
      ++count;
    }
  }
  return count;
}

}  // namespace

std::size_t SpareDescriptors() {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
      limit.rlim_cur >= kPlenty) {
    return kPlenty;
  }
  const std::size_t open = OpenDescriptors(limit.rlim_cur);
  const auto most = static_cast<std::size_t>(limit.rlim_cur);
  return most > open ? most - open : 0;
}

}  // namespace platform
