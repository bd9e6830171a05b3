// Thread counts from the environment, and the task pool's ordering,
// exceptions and single-thread mode.
#include "platform/worker_threads.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#ifndef _WIN32
#include <grp.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <atomic>
#include <deque>
#include <fstream>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/cpu_count.h"
#include "platform/thread_start.h"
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
  testing_support::SetEnvVar("LOMRE_THREADS", std::nullopt);
}

TEST(TaskPool, OneThreadRunsEachTaskAtOnceOnTheCaller) {
  platform::TaskPool pool(1);
  std::thread::id ranOn;
  std::future<void> done = pool.Submit([&] { ranOn = std::this_thread::get_id(); });
  EXPECT_EQ(done.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(TaskPool, RunsEveryTaskAndCarriesExceptions) {
  for (const unsigned threads : {1U, 2U, 8U}) {
    platform::TaskPool pool(threads);
    std::vector<int> results(200, 0);
    std::deque<std::future<void>> pending;
    for (int i = 0; i < 200; ++i) {
      pending.push_back(pool.Submit([&results, i] {
        if (i == 57) {
          throw std::runtime_error("task 57");
        }
        results[i] = i * i;
      }));
    }
    int failures = 0;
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
    platform::TaskPool pool(4);
    for (int i = 0; i < 100; ++i) {
      (void)pool.Submit([&ran] {
        std::this_thread::yield();
        ++ran;
      });
    }
  }
  EXPECT_EQ(ran.load(), 100);
}

#ifndef _WIN32
// The threads of this process, from /proc/self/status; 0 when unknown.
int ThreadsNow() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Threads:", 0) == 0) {
      return std::stoi(line.substr(8));
    }
  }
  return 0;
}

// As a user of its own allowed four processes, a pool of eight starts three
// workers and cannot start the fourth: it stops and joins the three and
// raises EThreadStart, and the process goes on with its one thread.
TEST(TaskPool, ThreadThatCannotStartStopsTheOthersAndRaises) {
  if (!testing_support::RunningAsRoot()) GTEST_SKIP() << "a user of its own needs root";
  // Nothing else runs as this user: the limit counts only this process.
  const auto user = static_cast<unsigned>(61'000 + ::getpid() % 4'000);
  const int code = testing_support::RunInChild([user] {
    const rlimit four{4, 4};
    if (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0 ||
        ::setrlimit(RLIMIT_NPROC, &four) != 0) {
      return 10;
    }
    try {
      const platform::TaskPool pool(8);
      return 11;
    } catch (const platform::EThreadStart& failure) {
      if (std::string(failure.what()) !=
          "Cannot start a thread: Resource temporarily unavailable") {
        return 12;
      }
    }
    if (ThreadsNow() != 1) {
      return 13;
    }
    platform::TaskPool single(1);
    int ran = 0;
    single.Submit([&ran] { ran = 1; }).get();
    return ran == 1 ? 0 : 14;
  });
  if (code == 10) GTEST_SKIP() << "cannot become user " << user << " here";
  EXPECT_EQ(code, 0) << "11: no failure, 12: another text, 13: threads left, "
                        "14: the pool of one did not run";
}
#endif

}  // namespace
