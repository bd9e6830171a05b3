// The task pool against a limit POSIX systems set per user: a worker that
// cannot start.
#include "platform/worker_threads.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/thread_start.h"
#include "test_support.h"

namespace {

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

}  // namespace
