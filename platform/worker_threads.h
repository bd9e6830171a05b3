// How many threads a job may use, and a fixed set of threads to run its
// tasks on.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

// LOMRE_THREADS when it is a positive integer (at most 256), else one per
// CPU the process may use (platform/cpu_count.h).
unsigned WorkerThreadCount();

// Runs submitted tasks on a fixed set of threads, oldest first. With one
// thread it starts none and runs each task at once on the caller's thread,
// so a count of 1 is plain single-threaded work. The destructor waits for
// the tasks already submitted. Ordering results and bounding the tasks in
// flight is the caller's part: it holds the futures.
class TaskPool {
 public:
  explicit TaskPool(unsigned threads);
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;
  TaskPool(TaskPool&&) = delete;
  TaskPool& operator=(TaskPool&&) = delete;

  unsigned Threads() const { return threads_; }
  // The future carries the task's exception, if it raised one.
  std::future<void> Submit(std::function<void()> task);

 private:
  void Work();

  unsigned threads_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::packaged_task<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace platform
