// Temporary files that must not outlive an interrupted job: every signal
// that would end the process (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE,
// SIGALRM, SIGVTALRM, SIGPROF, SIGUSR1, SIGUSR2, SIGXCPU and the rest of
// platform/posix/ending_signals.h; on Windows: Ctrl+C, Ctrl+Break, closing
// the console, logging off, shutting down) removes every registered file (and
// every registered folder that is empty by then) before the process ends by
// that signal (on Windows: with the exit code of a program Ctrl+C ended).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/open_folder.h"

namespace platform {

// Called once at the start of main(), before any other thread starts.
// Starts a watcher thread and installs handlers for those signals that hand
// the signal to it; the watcher removes every registered file and folder,
// newest first, and then ends the process by the same signal. A signal the
// process was started with ignored (nohup, a job a shell put in the
// background) stays ignored, as it would end nothing. Ignores SIGXFSZ, so a
// file-size limit makes a write fail (and be reported) instead of killing
// the process. Raises EThreadStart (platform/thread_start.h) when the
// watcher cannot be started; no handler is installed then. On Windows a
// console control handler does the watcher's part, on the thread Windows
// starts for the event.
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

// While alive, the temporary files TemporaryFileName(n) (random_number.h)
// of every number n added, all in one open folder, are removed if the process
// is interrupted: one registration for a whole batch of files, however many,
// that keeps 8 bytes for each. Like a RemoveOnInterrupt, a number is added
// before its file exists; the destructor only unregisters.
class RemoveBatchOnInterrupt {
 public:
  // `folder` must stay open while this object lives.
  explicit RemoveBatchOnInterrupt(const OpenFolder& folder);
  ~RemoveBatchOnInterrupt();
  RemoveBatchOnInterrupt(const RemoveBatchOnInterrupt&) = delete;
  RemoveBatchOnInterrupt& operator=(const RemoveBatchOnInterrupt&) = delete;

  // Room for `count` numbers, so a batch whose size is known grows once.
  void Reserve(std::size_t count);
  void Add(std::uint64_t number);
  // Takes back the number added last (its file was never made).
  void DropLast();
  // Takes back every number.
  void Clear();
  std::size_t Size() const { return numbers_.size(); }
  std::uint64_t operator[](std::size_t i) const { return numbers_[i]; }

 private:
  std::uint64_t id_ = 0;
  std::vector<std::uint64_t> numbers_;  // changed under the registry's lock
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
