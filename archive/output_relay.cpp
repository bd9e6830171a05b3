// The hand-off of decoded output to a second thread.
#include "archive/output_relay.h"

#include "archive/crc32.h"
#include "platform/thread_start.h"

namespace archive {

OutputRelay::OutputRelay(const Sink& sink)
    : sink_(sink), memory_(new unsigned char[kBufferSize * kBuffers]) {
  worker_ = platform::StartThread([this] { Work(); });
}

OutputRelay::~OutputRelay() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  worker_.join();
}

void OutputRelay::RaiseFailure() const {
  if (failure_) {
    std::rethrow_exception(failure_);
  }
}

unsigned char* OutputRelay::Buffer() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return passed_ < kBuffers || failure_; });
  RaiseFailure();
  return memory_.get() + ((first_ + passed_) % kBuffers) * kBufferSize;
}

void OutputRelay::Pass(std::size_t size) {
  if (size == 0) {
    return;  // the same buffer is given again
  }
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    RaiseFailure();
    sizes_[(first_ + passed_) % kBuffers] = size;
    ++passed_;
  }
  changed_.notify_all();
}

std::uint32_t OutputRelay::Finish() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return passed_ == 0 || failure_; });
  RaiseFailure();
  return crc_;
}

void OutputRelay::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    changed_.wait(lock, [this] { return passed_ > 0 || stopping_; });
    if (stopping_) {
      return;
    }
    // The buffer stays counted as passed until the sink is done with it, so
    // the inflating thread never writes into it meanwhile.
    const unsigned char* data = memory_.get() + first_ * kBufferSize;
    const std::size_t size = sizes_[first_];
    lock.unlock();
    try {
      crc_ = Crc32(crc_, data, size);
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

}  // namespace archive
