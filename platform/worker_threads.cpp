// The number of worker threads and the pool that runs them.
#include "platform/worker_threads.h"

#include <cstdlib>
#include <string>
#include <utility>

#include "platform/cpu_count.h"

namespace platform {

namespace {
// Picks a thread count and runs tasks. Submit queues a wrapped task under mutex_ and wakes one
// worker; workers loop in Work until stopping_ is set and the queue is empty. With no workers,
// Submit runs the task itself before returning.
constexpr unsigned long kMostThreads = 256;
}

unsigned WorkerThreadCount() {
  if (const char* text = std::getenv("LOMRE_THREADS"); text != nullptr && *text != '\0') {
    char* end = nullptr;
    const unsigned long count = std::strtoul(text, &end, 10);
    // The whole text must be a number: "8" gives 8 and "1000" gives 256, while "0", "8x" and "-1"
    // fall through to the CPU count.
    if (*end == '\0' && count > 0 && text[0] != '-') {
      return static_cast<unsigned>(count < kMostThreads ? count : kMostThreads);
    }
  }
  return CpusToUse(ReadCpuLimits());
}

TaskPool::TaskPool(unsigned threads) : threads_(threads > 0 ? threads : 1) {
  if (threads_ > 1) {
    workers_.reserve(threads_);
    for (unsigned i = 0; i < threads_; ++i) {
      workers_.emplace_back([this] { Work(); });
    }
  }
}

TaskPool::~TaskPool() {
  {
    // Taken so that a worker between testing its condition and falling asleep cannot miss the
    // wake-up.
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& worker : workers_) {
    worker.join();
  }
}

std::future<void> TaskPool::Submit(std::function<void()> task) {
  std::packaged_task<void()> packaged(std::move(task));
  std::future<void> done = packaged.get_future();
  if (workers_.empty()) {
    packaged();
    return done;
  }
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(packaged));
  }
  wake_.notify_one();
  return done;
}

void TaskPool::Work() {
  for (;;) {
    std::packaged_task<void()> task;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) {
        return;  // stopping, and every submitted task has run
      }
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    // Runs outside the lock, so other workers can take tasks meanwhile.
    task();
  }
}

}  // namespace platform
