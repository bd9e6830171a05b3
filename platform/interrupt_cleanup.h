// Temporary files that must not outlive an interrupted job: SIGINT, SIGTERM,
// SIGHUP and SIGQUIT (on Windows: Ctrl+C, Ctrl+Break, closing the console,
// logging off, shutting down) remove every registered file (and every
// registered folder that is empty by then) before the process ends by that
// signal (on Windows: with the exit code of a program Ctrl+C ended).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/open_folder.h"

namespace platform {

// Called once at the start of main(), before any other thread starts.
// Installs handlers for SIGINT, SIGTERM, SIGHUP and SIGQUIT that hand the
// signal to a watcher thread; the watcher removes every registered file and
// folder, newest first, and then ends the process by the same signal.
// Ignores SIGXFSZ, so a file-size limit makes a write fail (and be reported)
// instead of killing the process. On Windows a console control handler does
// the watcher's part, on the thread Windows starts for the event.
void InstallInterruptCleanup();

// While alive, the named file is removed if the process is interrupted. The
// file may or may not exist; register before creating it, so there is no
// moment in which it exists unregistered. The destructor only unregisters.
class RemoveOnInterrupt {
 public:
  // `name` is a file in the open `folder`, which must stay open while this
  // object lives.
  RemoveOnInterrupt(const OpenFolder& folder, std::string name);
  // The file TemporaryFileName(number) (random_number.h) in `folder`; a
  // registration of this kind keeps only the number.
  RemoveOnInterrupt(const OpenFolder& folder, std::uint64_t number);
  ~RemoveOnInterrupt();
  RemoveOnInterrupt(const RemoveOnInterrupt&) = delete;
  RemoveOnInterrupt& operator=(const RemoveOnInterrupt&) = delete;
  RemoveOnInterrupt(RemoveOnInterrupt&&) = delete;
  RemoveOnInterrupt& operator=(RemoveOnInterrupt&&) = delete;

  // Makes the folder `path` (its parent must exist) and registers it, in one
  // step the watcher cannot come between: an interrupt removes it when it is
  // empty by then. Null when it cannot be made.
  static std::unique_ptr<RemoveOnInterrupt> MakeFolder(const std::string& path);

 private:
  struct FolderTag {};
  RemoveOnInterrupt(FolderTag /*tag*/, std::string path);

  std::uint64_t id_ = 0;
};

// While alive, an interrupt waits: the watcher does nothing until the holder
// has finished a step that must not be cut in two (files renamed into place,
// or put back). Then it cleans up and ends the process as usual.
class HoldInterrupts {
 public:
  HoldInterrupts();
  ~HoldInterrupts();
  HoldInterrupts(const HoldInterrupts&) = delete;
  HoldInterrupts& operator=(const HoldInterrupts&) = delete;
};

}  // namespace platform
