// Thread counts from the environment, and the task pool's ordering,
// exceptions and single-thread mode.
#include "platform/worker_threads.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <deque>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/cpu_count.h"
#include "scoped_env.h"
#include "test_support.h"

namespace {

TEST(WorkerThreadCount, ReadsTheEnvironmentAndFallsBackToTheCores) {
  // The cores this process may use.
  const unsigned cores = platform::CpusToUse(platform::ReadCpuLimits());
  struct Case {
    const char* value;  // nullptr: unset
    unsigned expected;
  };
  // A whole number from 1 to 256 is taken as it is and a larger one is cut to 256, so "100000"
  // gives 256. Zero, a negative number, an empty value or text with anything but digits gives the
  // core count.
  const Case cases[] = {
      {nullptr, cores}, {"1", 1},      {"3", 3},    {"256", 256},  {"100000", 256},
      {"0", cores},     {"-2", cores}, {"", cores}, {"4x", cores}, {"two", cores},
  };
  for (const Case& c : cases) {
    if (c.value == nullptr) {
      testing_support::SetEnvVar("LOMRE_THREADS", std::nullopt);
    } else {
      testing_support::SetEnvVar("LOMRE_THREADS", c.value);
    }
    EXPECT_EQ(platform::WorkerThreadCount(), c.expected) << (c.value ? c.value : "(unset)");
  }
  // Keeps the last case's "two" from reaching tests that run later in this process.
  testing_support::SetEnvVar("LOMRE_THREADS", std::nullopt);
}

TEST(TaskPool, OneThreadRunsEachTaskAtOnceOnTheCaller) {
  platform::TaskPool pool(1);
  std::thread::id ranOn;
  std::future<void> done = pool.Submit([&] { ranOn = std::this_thread::get_id(); });
  // A wait of zero seconds cannot give the task time to finish, so ready means that it ran inside
  // Submit.
  EXPECT_EQ(done.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(TaskPool, RunsEveryTaskAndCarriesExceptions) {
  for (const unsigned threads : {1U, 2U, 8U}) {
    platform::TaskPool pool(threads);
    // Each task writes only its own element, so the tasks need no lock as long as the vector keeps
    // its size.
    std::vector<int> results(200, 0);
    std::deque<std::future<void>> pending;
    for (int i = 0; i < 200; ++i) {
      // The index is captured by value because the loop moves on while tasks may still be waiting.
      pending.push_back(pool.Submit([&results, i] {
        if (i == 57) {
          throw std::runtime_error("task 57");
        }
        results[i] = i * i;
      }));
    }
    int failures = 0;
    // get() blocks until its task has ended and rethrows what the task threw, so after this loop
    // the results can be read without a race. Task 57 throws before its write, which is why its
    // element is still 0.
    for (std::future<void>& f : pending) {
      try {
        f.get();
      } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "task 57");
        ++failures;
      }
    }
    EXPECT_EQ(failures, 1) << threads;
    for (int i = 0; i < 200; ++i) {
      EXPECT_EQ(results[i], i == 57 ? 0 : i * i) << threads;
    }
  }
}

TEST(TaskPool, DestructorWaitsForSubmittedTasks) {
  std::atomic<int> ran{0};
  {
    // Declared after the counter and in an inner scope, so the pool is destroyed first, while the
    // counter its tasks use still exists, and before the count is read.
    platform::TaskPool pool(4);
    for (int i = 0; i < 100; ++i) {
      (void)pool.Submit([&ran] {
        // Makes it likelier that tasks are still unfinished when the destructor starts.
        std::this_thread::yield();
        ++ran;
      });
    }
  }
  EXPECT_EQ(ran.load(), 100);
}

}  // namespace
