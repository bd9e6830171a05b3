// Worker threads for the jobs' parallel work.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

// The number of worker threads a job may use: LOMRE_THREADS when it is a
// positive integer (capped at 256), else std::thread::hardware_concurrency()
// (at least 1).
unsigned WorkerThreadCount();

// A fixed set of worker threads running submitted tasks. With a count of 1
// it starts no thread and Submit runs the task at once on the caller's
// thread. The destructor waits for the tasks already submitted.
class TaskPool {
 public:
  explicit TaskPool(unsigned threads);
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;
  unsigned Threads() const { return threads_; }
  // The future carries the task's exception, if any.
  std::future<void> Submit(std::function<void()> task);

 private:
  void Work();
  unsigned threads_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::packaged_task<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace platform
