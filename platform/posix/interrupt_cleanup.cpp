// Removes registered temporary files when SIGINT, SIGTERM, SIGHUP or SIGQUIT
// ends the job.
#include "platform/interrupt_cleanup.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/posix/descriptor.h"

namespace platform {

namespace {

struct Registered {
  int folderFd;
  std::string name;
  bool folder;
};

std::mutex& RegistryMutex() {
  static std::mutex mutex;
  return mutex;
}

// Taken by the watcher before anything else, and held by a step that must
// finish before the process may end.
std::mutex& HoldMutex() {
  static std::mutex mutex;
  return mutex;
}

// Guarded by RegistryMutex().
std::map<std::uint64_t, Registered>& Registry() {
  static std::map<std::uint64_t, Registered> registry;
  return registry;
}
std::uint64_t nextId = 1;

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The handler only passes the signal on: removing files is no work for a
// signal handler, and the watcher thread can take the registry's lock.
int signalPipe[2] = {-1, -1};

extern "C" void PassSignalOn(int signalNumber) {
  const int savedErrno = errno;
  const auto byte = static_cast<unsigned char>(signalNumber);
  [[maybe_unused]] const ssize_t written = write(signalPipe[1], &byte, 1);
  errno = savedErrno;
}

[[noreturn]] void WatchForSignals() {
  unsigned char byte = 0;
  while (read(signalPipe[0], &byte, 1) != 1) {
  }
  const int signalNumber = byte;
  // Neither lock is ever released: a job thread that wants to register
  // another file, or to start a step that must not be cut, now waits until
  // the process is gone.
  HoldMutex().lock();
  RegistryMutex().lock();
  // Newest first: the files in a folder go before the folder.
  for (auto it = Registry().rbegin(); it != Registry().rend(); ++it) {
    unlinkat(it->second.folderFd, it->second.name.c_str(), it->second.folder ? AT_REMOVEDIR : 0);
  }
  signal(signalNumber, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signalNumber);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(signalNumber);
  _exit(128 + signalNumber);
}

}  // namespace

void InstallInterruptCleanup() {
  signal(SIGXFSZ, SIG_IGN);
  if (signalPipe[0] >= 0 || pipe2(signalPipe, O_CLOEXEC) != 0) {
    return;
  }
  std::thread(WatchForSignals).detach();
  struct sigaction action = {};
  action.sa_handler = PassSignalOn;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (const int signalNumber : kCleanupSignals) {
    sigaction(signalNumber, &action, nullptr);
  }
}

RemoveOnInterrupt::RemoveOnInterrupt(const OpenFolder& folder, std::string name) {
  const std::lock_guard<std::mutex> lock(RegistryMutex());
  id_ = nextId++;
  Registry().emplace(id_, Registered{Fd(folder.Handle()), std::move(name), false});
}

RemoveOnInterrupt::RemoveOnInterrupt(FolderTag /*tag*/, std::string path) {
  // The caller holds the registry's lock.
  id_ = nextId++;
  Registry().emplace(id_, Registered{AT_FDCWD, std::move(path), true});
}

std::unique_ptr<RemoveOnInterrupt> RemoveOnInterrupt::MakeFolder(const std::string& path) {
  // Made and registered under the lock: the watcher either removes it or
  // runs before it exists, and a folder that was already there is never
  // registered.
  const std::lock_guard<std::mutex> lock(RegistryMutex());
  if (::mkdir(path.c_str(), 0777) != 0) {
    return nullptr;
  }
  return std::unique_ptr<RemoveOnInterrupt>(new RemoveOnInterrupt(FolderTag{}, path));
}

RemoveOnInterrupt::~RemoveOnInterrupt() {
  const std::lock_guard<std::mutex> lock(RegistryMutex());
  Registry().erase(id_);
}

HoldInterrupts::HoldInterrupts() { HoldMutex().lock(); }

HoldInterrupts::~HoldInterrupts() { HoldMutex().unlock(); }

}  // namespace platform
