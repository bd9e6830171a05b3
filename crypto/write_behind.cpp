// The hand-off of ciphertext to the thread that writes it.
#include "crypto/write_behind.h"

#include <algorithm>

#include "platform/thread_start.h"

namespace crypto {

WriteBehind::~WriteBehind() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (worker_.joinable()) {
    worker_.join();
  }
}

void WriteBehind::RaiseFailure() const {
  if (failure_) {
    std::rethrow_exception(failure_);
  }
}

unsigned char* WriteBehind::Room(std::size_t& size) {
  if (!memory_) {
    memory_.reset(new unsigned char[kBufferSize * kBuffers]);
  }
  if (used_ == kBufferSize) {
    Pass();
  }
  size = std::min(size, kBufferSize - used_);
  return memory_.get() + filling_ * kBufferSize + used_;
}

void WriteBehind::Filled(std::size_t size) { used_ += size; }

void WriteBehind::Pass() {
  if (!worker_.joinable() && !direct_) {
    try {
      worker_ = platform::StartThread([this] { Work(); });
    } catch (const platform::EThreadStart&) {
      // The bytes still go out, only without the help of a second thread.
      direct_ = true;
    }
  }
  if (direct_) {
    const std::size_t size = used_;
    used_ = 0;
    sink_(memory_.get() + filling_ * kBufferSize, size);
    return;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  RaiseFailure();
  sizes_[filling_] = used_;
  ++passed_;
  changed_.notify_all();
  // The next buffer, once the second thread is done with it.
  changed_.wait(lock, [this] { return passed_ < kBuffers || failure_; });
  RaiseFailure();
  filling_ = (first_ + passed_) % kBuffers;
  used_ = 0;
}

void WriteBehind::Flush() {
  if (used_ > 0) {
    if (!worker_.joinable()) {
      // All of the output so far fits in one buffer (or there is no
      // thread): the sink takes it here.
      const std::size_t size = used_;
      used_ = 0;
      sink_(memory_.get() + filling_ * kBufferSize, size);
      return;
    }
    Pass();
  }
  if (!worker_.joinable()) {
    return;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return passed_ == 0 || failure_; });
  RaiseFailure();
}

void WriteBehind::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    changed_.wait(lock, [this] { return passed_ > 0 || stopping_; });
    if (stopping_) {
      return;
    }
    // The buffer stays counted as passed until the sink is done with it, so
    // the cipher never fills it meanwhile.
    const unsigned char* data = memory_.get() + first_ * kBufferSize;
    const std::size_t size = sizes_[first_];
    lock.unlock();
    try {
      sink_(data, size);
    } catch (...) {
      lock.lock();
      failure_ = std::current_exception();
      changed_.notify_all();
      return;
    }
    lock.lock();
    first_ = (first_ + 1) % kBuffers;
    --passed_;
    changed_.notify_all();
  }
}

}  // namespace crypto
