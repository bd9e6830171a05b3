// The progress line: what it says, how often it is drawn, and that it is
// erased without a trace.
#include "app/progress_meter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using app::FormatProgressLine;
using app::ProgressMeter;
using std::chrono::milliseconds;

constexpr std::uint64_t kMiB = 1024 * 1024;

TEST(ProgressMeterTest, LineTable) {
  const struct {
    std::uint64_t done;
    std::uint64_t total;
    double seconds;
    const char* line;
  } cases[] = {
      {0, 200 * kMiB, 0.0, "  0%  0.0 of 200.0 MiB  0.0 MiB/s  --:-- left"},
      {84 * kMiB, 200 * kMiB, 2.0, " 42%  84.0 of 200.0 MiB  42.0 MiB/s  0:03 left"},
      {200 * kMiB - 1, 200 * kMiB, 4.0, " 99%  200.0 of 200.0 MiB  50.0 MiB/s  0:00 left"},
      {200 * kMiB, 200 * kMiB, 4.0, "100%  200.0 of 200.0 MiB  50.0 MiB/s  0:00 left"},
      // More done than the total was (a file that grew): never past 100%.
      {300 * kMiB, 200 * kMiB, 4.0, "100%  200.0 of 200.0 MiB  75.0 MiB/s  0:00 left"},
      {kMiB, 7200 * kMiB, 1.0, "  0%  1.0 of 7200.0 MiB  1.0 MiB/s  1:59:59 left"},
      {1, 1000 * 1000 * kMiB, 10.0, "  0%  0.0 of 1000000.0 MiB  0.0 MiB/s  --:-- left"},
      {5 * kMiB, 0, 2.0, "5.0 MiB  2.5 MiB/s"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatProgressLine(c.done, c.total, c.seconds), c.line);
  }
}

// What a meter wrote, read back from a temporary file (Windows' C runtime
// has no memory streams).
class Screen {
 public:
  Screen() : file_(std::tmpfile()) {}
  ~Screen() { std::fclose(file_); }
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;
  std::FILE* file() { return file_; }
  std::string Bytes() {
    std::fflush(file_);
    const long end = std::ftell(file_);
    std::string bytes(static_cast<std::size_t>(end), '\0');
    std::rewind(file_);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file_));
    std::fseek(file_, 0, SEEK_END);
    return bytes;
  }

 private:
  std::FILE* file_;
};

TEST(ProgressMeterTest, DrawsAtMostTenTimesASecondAndErasesAtTheEnd) {
  Screen screen;
  const auto start = ProgressMeter::Clock::time_point{};
  const std::string first = " 20%  2.0 of 10.0 MiB  20.0 MiB/s  0:00 left";
  const std::string last = "100%  10.0 of 10.0 MiB  10.0 MiB/s  0:00 left";
  {
    ProgressMeter meter(screen.file(), 80, start);
    meter.Report(kMiB, 10 * kMiB, start + milliseconds(50));
    EXPECT_EQ(screen.Bytes(), "");  // too soon: a short job shows nothing
    meter.Report(2 * kMiB, 10 * kMiB, start + milliseconds(100));
    EXPECT_EQ(screen.Bytes(), "\r" + first);
    meter.Report(3 * kMiB, 10 * kMiB, start + milliseconds(199));
    EXPECT_EQ(screen.Bytes(), "\r" + first);
    meter.Report(10 * kMiB, 10 * kMiB, start + milliseconds(1000));
    EXPECT_EQ(screen.Bytes(), "\r" + first + "\r" + last);
  }
  EXPECT_EQ(screen.Bytes(),
            "\r" + first + "\r" + last + "\r" + std::string(last.size(), ' ') + "\r");
}

TEST(ProgressMeterTest, RefreshTakesTheLastReportAgainAtItsTime) {
  Screen screen;
  const auto start = ProgressMeter::Clock::time_point{};
  const std::string done = "100%  10.0 of 10.0 MiB  10.0 MiB/s  0:00 left";
  const std::string waited = "100%  10.0 of 10.0 MiB  5.0 MiB/s  0:00 left";
  {
    ProgressMeter meter(screen.file(), 80, start);
    meter.Refresh(start + milliseconds(500));
    EXPECT_EQ(screen.Bytes(), "");  // nothing reported, nothing to draw again
    meter.Report(10 * kMiB, 10 * kMiB, start + milliseconds(1000));
    meter.Refresh(start + milliseconds(1050));
    EXPECT_EQ(screen.Bytes(), "\r" + done);  // within the interval: not yet
    // The job waits for the disk: the rate goes on with the clock.
    meter.Refresh(start + milliseconds(2000));
    EXPECT_EQ(screen.Bytes(), "\r" + done + "\r" + waited + " ");
  }
}

TEST(ProgressMeterTest, ShorterLineCoversTheLongerOne) {
  Screen screen;
  const auto start = ProgressMeter::Clock::time_point{};
  const std::string longer = " 10%  1.0 of 10.0 MiB  0.0 MiB/s  9:00:00 left";
  const std::string shorter = "100%  10.0 of 10.0 MiB  0.0 MiB/s  0:00 left";
  {
    ProgressMeter meter(screen.file(), 0, start);
    meter.Report(kMiB, 10 * kMiB, start + milliseconds(3600 * 1000));
    meter.Report(10 * kMiB, 10 * kMiB, start + milliseconds(3601 * 1000));
  }
  EXPECT_EQ(screen.Bytes(),
            "\r" + longer + "\r" + shorter + "  \r" + std::string(longer.size(), ' ') + "\r");
}

TEST(ProgressMeterTest, LineIsCutToTheTerminalWidth) {
  Screen screen;
  const auto start = ProgressMeter::Clock::time_point{};
  {
    ProgressMeter meter(screen.file(), 20, start);
    meter.Report(kMiB, 10 * kMiB, start + milliseconds(500));
  }
  EXPECT_EQ(screen.Bytes(), "\r 10%  1.0 of 10.0 M\r" + std::string(19, ' ') + "\r");
}

// Down to one column the line is cut to leave the last column free (a
// terminal wraps when it is written), and erased as far as it reaches; at
// one column nothing fits, and nothing is written at all.
TEST(ProgressMeterTest, EveryWidthDownToOneColumn) {
  const std::string line = FormatProgressLine(kMiB, 10 * kMiB, 0.5);
  ASSERT_EQ(line, " 10%  1.0 of 10.0 MiB  2.0 MiB/s  0:05 left");
  const struct {
    unsigned columns;
    std::string bytes;
  } cases[] = {
      {1, ""},
      {2, "\r \r \r"},
      {3, "\r 1\r  \r"},
      {5, "\r 10%\r    \r"},
      {20, "\r 10%  1.0 of 10.0 M\r" + std::string(19, ' ') + "\r"},
      {static_cast<unsigned>(line.size()),
       "\r" + line.substr(0, line.size() - 1) + "\r" + std::string(line.size() - 1, ' ') + "\r"},
      {static_cast<unsigned>(line.size() + 1),
       "\r" + line + "\r" + std::string(line.size(), ' ') + "\r"},
      {0, "\r" + line + "\r" + std::string(line.size(), ' ') + "\r"},  // width unknown
  };
  const auto start = ProgressMeter::Clock::time_point{};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.columns);
    Screen screen;
    {
      ProgressMeter meter(screen.file(), c.columns, start);
      meter.Report(kMiB, 10 * kMiB, start + milliseconds(500));
    }
    EXPECT_EQ(screen.Bytes(), c.bytes);
  }
}

// The width is asked for at each drawing: after the terminal narrows, the
// line and what covers the longer one before it stay inside the new width;
// when it widens again, the whole line is back and covers what was drawn.
TEST(ProgressMeterTest, FollowsTheWidthAsItChanges) {
  Screen screen;
  const auto start = ProgressMeter::Clock::time_point{};
  unsigned columns = 80;
  const auto at = [&](int tenths) { return start + milliseconds(100 * tenths); };
  const auto line = [&](int tenths) {
    return FormatProgressLine(kMiB * static_cast<unsigned>(tenths), 100 * kMiB, 0.1 * tenths);
  };
  std::string expected;
  {
    ProgressMeter meter(screen.file(), ProgressMeter::Columns([&columns] { return columns; }),
                        start);
    meter.Report(kMiB, 100 * kMiB, at(1));
    expected += "\r" + line(1);
    columns = 20;
    meter.Report(2 * kMiB, 100 * kMiB, at(2));
    expected += "\r" + line(2).substr(0, 19);
    columns = 1;
    meter.Report(3 * kMiB, 100 * kMiB, at(3));
    columns = 2;
    meter.Report(4 * kMiB, 100 * kMiB, at(4));
    expected += "\r" + line(4).substr(0, 1);
    columns = 80;
    meter.Report(5 * kMiB, 100 * kMiB, at(5));
    const std::size_t longest = std::max(line(1).size(), line(5).size());
    expected += "\r" + line(5) + std::string(longest - line(5).size(), ' ');
    EXPECT_EQ(screen.Bytes(), expected);
    columns = 10;
  }
  EXPECT_EQ(screen.Bytes(), expected + "\r" + std::string(9, ' ') + "\r");
}

TEST(ProgressMeterTest, NothingDrawnNothingErased) {
  Screen screen;
  { ProgressMeter meter(screen.file(), 80); }
  EXPECT_EQ(screen.Bytes(), "");
}

// The phase follows the figures; a new one is drawn at the next report
// without waiting for the interval, but never in a job's first interval.
TEST(ProgressMeterTest, APhaseIsNamedAndItsChangeDrawnAtOnce) {
  Screen screen;
  const auto start = ProgressMeter::Clock::time_point{};
  const std::string sealing = " 20%  2.0 of 10.0 MiB  20.0 MiB/s  0:00 left  sealing";
  const std::string writing = " 30%  3.0 of 10.0 MiB  27.3 MiB/s  0:00 left  writing";
  {
    ProgressMeter meter(screen.file(), 80, start);
    meter.SetPhase(interfaces::Phase::Sealing);
    meter.Report(kMiB, 10 * kMiB, start + milliseconds(50));
    EXPECT_EQ(screen.Bytes(), "");
    meter.Report(2 * kMiB, 10 * kMiB, start + milliseconds(100));
    EXPECT_EQ(screen.Bytes(), "\r" + sealing);
    meter.SetPhase(interfaces::Phase::Sealing);
    meter.Report(2 * kMiB, 10 * kMiB, start + milliseconds(105));
    EXPECT_EQ(screen.Bytes(), "\r" + sealing) << "no change, no drawing";
    meter.SetPhase(interfaces::Phase::Writing);
    meter.Report(3 * kMiB, 10 * kMiB, start + milliseconds(110));
    EXPECT_EQ(screen.Bytes(), "\r" + sealing + "\r" + writing);
  }
  EXPECT_EQ(screen.Bytes(),
            "\r" + sealing + "\r" + writing + "\r" + std::string(writing.size(), ' ') + "\r");
}

}  // namespace
