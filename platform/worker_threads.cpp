#include "platform/worker_threads.h"

#include <cstdlib>
#include <string>

namespace platform {

unsigned WorkerThreadCount() {
  if (const char* text = std::getenv("LOMRE_THREADS")) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end != text && *end == '\0' && value > 0) {
      return value > 256 ? 256U : static_cast<unsigned>(value);
    }
  }
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? cores : 1U;
}

TaskPool::TaskPool(unsigned threads) : threads_(threads > 0 ? threads : 1U) {
  if (threads_ == 1) return;
  for (unsigned i = 0; i < threads_; ++i) {
    workers_.emplace_back([this] { Work(); });
  }
}

TaskPool::~TaskPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  for (auto& worker : workers_) worker.join();
}

std::future<void> TaskPool::Submit(std::function<void()> task) {
  std::packaged_task<void()> packaged(std::move(task));
  std::future<void> result = packaged.get_future();
  if (workers_.empty()) {
    packaged();
    return result;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(packaged));
  }
  ready_.notify_one();
  return result;
}

void TaskPool::Work() {
  for (;;) {
    std::packaged_task<void()> task;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    task();
  }
}

}  // namespace platform
