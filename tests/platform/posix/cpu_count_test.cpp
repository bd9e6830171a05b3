// The CPUs a process may use, from the affinity mask of the calling thread
// as POSIX systems set it.
#include "platform/cpu_count.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <optional>
#include <thread>

#include "platform/worker_threads.h"
#include "scoped_env.h"

namespace {

using platform::CpuLimits;

// The real mask of the calling thread, narrowed to one CPU as taskset does:
// the default worker count follows it.
TEST(CpuCount, TheDefaultWorkerCountFollowsTheAffinityMask) {
  cpu_set_t before;
  ASSERT_EQ(::sched_getaffinity(0, sizeof before, &before), 0);
  int first = 0;
  while (!CPU_ISSET(first, &before)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
  const testing_support::ScopedEnv unset("LOMRE_THREADS", std::nullopt);
  const CpuLimits limits = platform::ReadCpuLimits();
  const unsigned workers = platform::WorkerThreadCount();
  ASSERT_EQ(::sched_setaffinity(0, sizeof before, &before), 0);
  EXPECT_EQ(limits.affinity, 1U);
  EXPECT_EQ(workers, 1U);
  EXPECT_EQ(limits.machine, std::thread::hardware_concurrency());
}

}  // namespace
