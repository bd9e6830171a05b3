// Sends a file that is still being written to the device in steps, on a
// thread of its own, so that the thread writing it never waits for the disk
// and the sync that commits it finds little left to do. Starting the
// writeback of a range is where the file system allocates the range's
// blocks, which may have to read allocation maps from the disk first; and a
// disk with a cache of its own (a virtual disk above all) empties that cache
// only when told to sync, so a gigabyte left for the last sync costs a
// second or more. Both happen on this thread while the writer goes on.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/file_handle.h"

namespace platform {

class BackgroundSync {
 public:
  // Works on `file`, which must outlive this object. Every `syncStep`
  // bytes of writeback started, the file is synced as well.
  BackgroundSync(File& file, std::uint64_t syncStep) : file_(file), syncStep_(syncStep) {}
  // Waits for a step still running; the rest is left to the final sync.
  ~BackgroundSync();
  BackgroundSync(const BackgroundSync&) = delete;
  BackgroundSync& operator=(const BackgroundSync&) = delete;

  // The file now holds `size` bytes: their writeback is started (and a sync
  // made, where one is due) on the thread, and this returns at once. The
  // thread is started at the first call; where none can be started, the
  // writeback is started here and no sync is made before the final one.
  void Written(std::uint64_t size);

  // Waits for the steps asked for, then ends the thread. Returns the first
  // failure a sync met: a system may report a failed writeback to one sync
  // only, so a failure seen here must fail the commit.
  std::error_code Finish();

 private:
  void Work();

  File& file_;
  const std::uint64_t syncStep_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t written_ = 0;  // the size the file has reached
  std::uint64_t started_ = 0;  // where writeback has not been started yet
  std::uint64_t synced_ = 0;   // started_ at the last sync
  bool busy_ = false;
  bool stopping_ = false;
  bool unavailable_ = false;  // no thread could be started
  std::error_code failure_;
  std::thread worker_;
};

}  // namespace platform
