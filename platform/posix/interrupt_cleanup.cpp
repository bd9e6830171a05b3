// Every signal that would end the process (platform/posix/ending_signals.h)
// removes the registered temporary files first, then ends the job by itself.
#include "platform/interrupt_cleanup.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/interrupt_cleanup_internal.h"
#include "platform/posix/descriptor.h"
#include "platform/posix/ending_signals.h"
#include "platform/thread_start.h"

namespace platform {

namespace {

// The handler only passes the signal on: removing files is no work for a
// signal handler, and the watcher thread can take the registry's lock.
int signalPipe[2] = {-1, -1};

extern "C" void PassSignalOn(int signalNumber) {
  const int savedErrno = errno;
  const auto byte = static_cast<unsigned char>(signalNumber);
  [[maybe_unused]] const ssize_t written = write(signalPipe[1], &byte, 1);
  errno = savedErrno;
}

void RemoveEntry(const InterruptEntry& entry) {
  // A folder is registered by its path, a file by its open folder.
  unlinkat(entry.isFolder ? AT_FDCWD : Fd(entry.folderHandle), entry.Name().c_str(),
           entry.isFolder ? AT_REMOVEDIR : 0);
}

[[noreturn]] void WatchForSignals() {
  unsigned char byte = 0;
  while (read(signalPipe[0], &byte, 1) != 1) {
  }
  const int signalNumber = byte;
  RemoveRegisteredForGood(RemoveEntry);
  signal(signalNumber, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signalNumber);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(signalNumber);
  _exit(128 + signalNumber);
}

}  // namespace

bool MakeOneFolder(const std::string& path) { return ::mkdir(path.c_str(), 0777) == 0; }

void InstallInterruptCleanup() {
  signal(SIGXFSZ, SIG_IGN);
  if (signalPipe[0] >= 0 || pipe2(signalPipe, O_CLOEXEC) != 0) {
    return;
  }
  try {
    StartThread(WatchForSignals).detach();
  } catch (const EThreadStart&) {
    close(signalPipe[0]);
    close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
    throw;
  }
  struct sigaction action = {};
  action.sa_handler = PassSignalOn;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (const int signalNumber : EndingSignals()) {
    if (!IsIgnored(signalNumber)) {
      sigaction(signalNumber, &action, nullptr);
    }
  }
}

}  // namespace platform
