// The descriptors open at start, from /proc/self/fd, else by asking each
// number in turn.
#include "platform/starting_descriptors.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <utility>
#include <vector>

namespace platform {

namespace {

// Without /proc, the numbers asked about go up to the descriptor limit, but
// no further than this: each is one system call.
constexpr int kMostProbed = 65536;

// Written once, before any thread exists; sorted.
std::vector<int> openAtStart;
bool recorded = false;

bool IsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

// False when /proc is not there to tell.
bool ListFromProc(std::vector<int>& open) {
  DIR* const folder = ::opendir("/proc/self/fd");
  if (folder == nullptr) {
    return false;
  }
  const int own = ::dirfd(folder);
  while (const dirent* entry = ::readdir(folder)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    if (entry->d_name[0] != '.' && *end == '\0' && fd != own) {
      open.push_back(static_cast<int>(fd));
    }
  }
  ::closedir(folder);
  return true;
}

void ListByProbing(std::vector<int>& open) {
  rlimit limit{};
  int most = kMostProbed;
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < static_cast<rlim_t>(most)) {
    most = static_cast<int>(limit.rlim_cur);
  }
  for (int fd = 0; fd < most; ++fd) {
    if (IsOpen(fd)) {
      open.push_back(fd);
    }
  }
}

}  // namespace

void RecordStartingDescriptors() {
  std::vector<int> open;
  if (!ListFromProc(open)) {
    ListByProbing(open);
  }
  std::sort(open.begin(), open.end());
  openAtStart = std::move(open);
  recorded = true;
}

bool WasOpenAtStart(int fd) {
  return !recorded || std::binary_search(openAtStart.begin(), openAtStart.end(), fd);
}

}  // namespace platform
