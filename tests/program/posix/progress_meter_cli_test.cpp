// The progress meter of the real console build through a long seal, on a
// pseudo-terminal made with forkpty.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../meter_screen.h"
#include "test_support.h"

using meter_tests::IsBlank;
using meter_tests::MeterLines;
using meter_tests::ProgressMeterCliTest;
using meter_tests::Screen;
using testing_support::RandomBytes;

namespace {

// What a terminal showed, piece by piece, with the seconds since the start
// at which each piece came.
struct Shown {
  double at = 0;
  std::string bytes;
};

// Runs `argv` in `folder` on a new pseudo-terminal 80 columns wide and
// records what it showed and when; `ended` is when the program ended.
std::vector<Shown> RecordOnTerminal(const std::vector<std::string>& argv, const std::string& folder,
                                    double& ended) {
  const auto start = std::chrono::steady_clock::now();
  const auto since = [start]() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  int master = -1;
  winsize size{};
  size.ws_row = 24;
  size.ws_col = 80;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) {
    std::vector<char*> args;
    for (const std::string& arg : argv) {
      args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    if (::chdir(folder.c_str()) != 0) {
      ::_exit(126);
    }
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  std::vector<Shown> shown;
  if (pid < 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    return shown;
  }
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n > 0) {
      shown.push_back({since(), std::string(buffer, static_cast<std::size_t>(n))});
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO once the program has closed the terminal
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ended = since();
  ::close(master);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  return shown;
}

// A person watching the meter through a long seal of incompressible data
// sees it move all the way: no stretch of more than a tenth of the run
// without a new line, and the last line, drawn while the commit's sync and
// rename wait, at most half a second before the program ends. The file is a
// 1 MiB random run repeated, further apart than Deflate can see, so every
// block is stored.
TEST_F(ProgressMeterCliTest, MeterKeepsMovingThroughA1GiBIncompressibleSeal_Slow_Alone) {
  const std::string run = RandomBytes(std::size_t{1} << 20, 23);
  {
    std::ofstream big(work_ / "big.bin", std::ios::binary);
    for (int i = 0; i < 1024; ++i) {
      big.write(run.data(), static_cast<std::streamsize>(run.size()));
    }
  }
  double ended = 0;
  const std::vector<Shown> shown = RecordOnTerminal(
      Lomre({"-encrypt", "-password=pw", "-files=big.bin", "-to_file=big.orvlomre"}), work_.path(),
      ended);
  std::vector<double> drawn;
  std::string all;
  for (const Shown& piece : shown) {
    all += piece.bytes;
    if (!MeterLines(piece.bytes).empty()) {
      drawn.push_back(piece.at);
    }
  }
  ASSERT_GE(drawn.size(), 2U) << all;
  double longest = drawn.front();
  for (std::size_t i = 1; i < drawn.size(); ++i) {
    longest = std::max(longest, drawn[i] - drawn[i - 1]);
  }
  EXPECT_LE(longest, ended / 10) << "of a run of " << ended << " s";
  EXPECT_LE(ended - drawn.back(), 0.5)
      << "of a run of " << ended << " s, erased at " << shown.back().at << " s";
  EXPECT_TRUE(IsBlank(Screen(all))) << all;
  std::filesystem::remove(work_ / "big.bin");
}

}  // namespace
