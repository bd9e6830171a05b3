// Work that reports nothing, run beside a caller that keeps being called.
#include "jobs/beside_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

using jobs::RunWithBeats;
using std::chrono::milliseconds;

// Work that ends only once the caller has been called `beats` times: it can
// end only if the beats come while it runs.
struct WaitsForBeats {
  int beats;
  std::atomic<int>& heard;
  std::thread::id* ranOn;
  void operator()() const {
    if (ranOn != nullptr) {
      *ranOn = std::this_thread::get_id();
    }
    while (heard.load() < beats) {
      std::this_thread::sleep_for(milliseconds(1));
    }
  }
};

TEST(RunWithBeatsTest, TheCallerIsCalledOnItsOwnThreadWhileTheWorkRuns) {
  std::atomic<int> heard{0};
  std::thread::id workThread;
  std::thread::id beatThread;
  RunWithBeats(
      WaitsForBeats{3, heard, &workThread},
      [&] {
        beatThread = std::this_thread::get_id();
        ++heard;
      },
      milliseconds(5));
  EXPECT_GE(heard.load(), 3);
  EXPECT_EQ(beatThread, std::this_thread::get_id());
  EXPECT_NE(workThread, std::this_thread::get_id());
}

TEST(RunWithBeatsTest, FailuresComeBackAfterTheWorkHasEnded) {
  struct Case {
    const char* name;
    bool workFails;
    bool beatFails;
    const char* raised;  // nullptr: nothing
  };
  const Case cases[] = {
      {"work fails", true, false, "work"},
      {"beat fails, work goes on to its end", false, true, "beat"},
      {"both fail: the work's failure wins", true, true, "work"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<int> heard{0};
    std::atomic<bool> workEnded{false};
    int beatCalls = 0;
    const auto work = [&] {
      WaitsForBeats{1, heard, nullptr}();
      // A beat that failed is not called again; the work still runs on.
      std::this_thread::sleep_for(milliseconds(30));
      workEnded = true;
      if (c.workFails) throw std::runtime_error("work");
    };
    const auto beat = [&] {
      ++beatCalls;
      ++heard;
      if (c.beatFails) throw std::logic_error("beat");
    };
    try {
      RunWithBeats(work, beat, milliseconds(5));
      ADD_FAILURE() << "nothing raised";
    } catch (const std::exception& failure) {
      EXPECT_STREQ(failure.what(), c.raised);
    }
    EXPECT_TRUE(workEnded.load());
    if (c.beatFails) {
      EXPECT_EQ(beatCalls, 1);
    }
  }
}

TEST(RunWithBeatsTest, WithoutABeatTheWorkRunsOnTheCallersThread) {
  std::thread::id ranOn;
  RunWithBeats([&ranOn] { ranOn = std::this_thread::get_id(); }, {});
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

}  // namespace
