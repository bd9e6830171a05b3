// Writeback and syncs of a file being written, on a thread of their own.
#include "platform/background_sync.h"

#include "platform/thread_start.h"

namespace platform {

// Passes a growing file size from the writing thread to one worker, which starts writeback of the
// new range and syncs once enough has gathered. Written() stores the size under the mutex and
// wakes Work(), which releases the mutex during its disk calls. Finish() lets the worker catch up
// before stopping it, while destruction drops what is still pending.
BackgroundSync::~BackgroundSync() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (worker_.joinable()) {
    worker_.join();
  }
}

void BackgroundSync::Written(std::uint64_t size) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) {
      return;
    }
    written_ = size;
    if (!unavailable_ && !worker_.joinable()) {
      try {
        worker_ = StartThread([this] { Work(); });
      } catch (const EThreadStart&) {
        unavailable_ = true;
      }
    }
    if (unavailable_) {
      file_.StartWriteback(started_, written_ - started_);
      started_ = written_;
      return;
    }
  }
  changed_.notify_all();
}

std::error_code BackgroundSync::Finish() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return (started_ == written_ && !busy_) || !worker_.joinable(); });
  stopping_ = true;
  lock.unlock();
  changed_.notify_all();
  if (worker_.joinable()) {
    worker_.join();
  }
  lock.lock();
  return failure_;
}

void BackgroundSync::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return started_ != written_ || stopping_; });
    if (stopping_) {
      return;
    }
    const std::uint64_t from = started_;
    const std::uint64_t to = written_;
    // With a step of 100 and synced_ at 0, a size of 60 brings no sync, and 120 does.
    const bool sync = to - synced_ >= syncStep_;
    busy_ = true;
    lock.unlock();
    file_.StartWriteback(from, to - from);
    std::error_code failure;
    if (sync) {
      try {
        file_.Sync();
      } catch (const EFileError& error) {
        failure = error.code();
      }
    }
    lock.lock();
    busy_ = false;
    // Set to `to`, not written_: the file may have grown while the mutex was free, and the next
    // pass must see that remainder.
    started_ = to;
    if (sync) {
      synced_ = to;
    }
    if (failure && !failure_) {
      failure_ = failure;
    }
    changed_.notify_all();
  }
}

}  // namespace platform
