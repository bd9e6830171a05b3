// Temporary files that must not outlive an interrupted job: SIGINT, SIGTERM
// and SIGHUP remove every registered file before the process ends.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Called once at the start of main(), before any other thread starts.
// Installs handlers for SIGINT, SIGTERM and SIGHUP that hand the signal to a
// watcher thread; the watcher removes every registered file and then ends
// the process by the same signal. Ignores SIGXFSZ, so a file-size limit makes
// a write fail (and be reported) instead of killing the process.
void InstallInterruptCleanup();

// While alive, the named file is removed if the process is interrupted. The
// file may or may not exist; register before creating it, so there is no
// moment in which it exists unregistered. The destructor only unregisters.
class RemoveOnInterrupt {
 public:
  explicit RemoveOnInterrupt(std::string path);
  // `name` is relative to the open folder `folderFd`, which must stay open
  // while this object lives.
  RemoveOnInterrupt(int folderFd, std::string name);
  ~RemoveOnInterrupt();
  RemoveOnInterrupt(const RemoveOnInterrupt&) = delete;
  RemoveOnInterrupt& operator=(const RemoveOnInterrupt&) = delete;
  RemoveOnInterrupt(RemoveOnInterrupt&&) = delete;
  RemoveOnInterrupt& operator=(RemoveOnInterrupt&&) = delete;

 private:
  std::uint64_t id_;
};

}  // namespace platform
