// Removes registered temporary files when SIGINT, SIGTERM or SIGHUP ends the job.
#include "platform/interrupt_cleanup.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace platform {

namespace {

struct Registered {
  int folderFd;
  std::string name;
};

std::mutex& RegistryMutex() {
  static std::mutex mutex;
  return mutex;
}

// Guarded by RegistryMutex().
std::map<std::uint64_t, Registered>& Registry() {
  static std::map<std::uint64_t, Registered> registry;
  return registry;
}
std::uint64_t nextId = 1;

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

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
  // The lock is never released: a job thread that wants to register another
  // file now waits until the process is gone.
  RegistryMutex().lock();
  for (const auto& [id, file] : Registry()) {
    unlinkat(file.folderFd, file.name.c_str(), 0);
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

RemoveOnInterrupt::RemoveOnInterrupt(std::string path)
    : RemoveOnInterrupt(AT_FDCWD, std::move(path)) {}

RemoveOnInterrupt::RemoveOnInterrupt(int folderFd, std::string name) {
  const std::lock_guard<std::mutex> lock(RegistryMutex());
  id_ = nextId++;
  Registry().emplace(id_, Registered{folderFd, std::move(name)});
}

RemoveOnInterrupt::~RemoveOnInterrupt() {
  const std::lock_guard<std::mutex> lock(RegistryMutex());
  Registry().erase(id_);
}

}  // namespace platform
