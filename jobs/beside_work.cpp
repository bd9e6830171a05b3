// Running work beside a caller that keeps being called back.
#include "jobs/beside_work.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "platform/thread_start.h"

namespace jobs {

// The worker and this thread share `done` under the mutex: the wait below ends when it is set, and
// each timeout before that is a beat.
void RunWithBeats(const std::function<void()>& work, const std::function<void()>& beat,
                  std::chrono::milliseconds every) {
  if (!beat) {
    work();
    return;
  }
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  std::exception_ptr workFailure;
  std::thread worker;
  try {
    worker = platform::StartThread([&] {
      try {
        work();
      } catch (...) {
        // An exception leaving a thread's function would end the process, so it is kept here and
        // raised on the calling thread after the join.
        workFailure = std::current_exception();
      }
      const std::lock_guard<std::mutex> lock(mutex);
      done = true;
      ended.notify_one();
    });
  } catch (const platform::EThreadStart&) {
    // A process at its limits still finishes its work, only without beats.
    work();
    return;
  }
  std::exception_ptr beatFailure;
  {
    std::unique_lock<std::mutex> lock(mutex);
    while (!ended.wait_for(lock, every, [&done] { return done; })) {
      if (beatFailure) {
        continue;
      }
      // The beat runs unlocked; a slow one would otherwise keep the worker from setting `done`.
      lock.unlock();
      try {
        beat();
      } catch (...) {
        beatFailure = std::current_exception();
      }
      lock.lock();
    }
  }
  // The worker uses this call's locals by reference, so neither failure may be raised before it
  // has ended.
  worker.join();
  if (workFailure) {
    std::rethrow_exception(workFailure);
  }
  if (beatFailure) {
    std::rethrow_exception(beatFailure);
  }
}

}  // namespace jobs
