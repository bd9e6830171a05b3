// The progress meter of the real console build: drawn on a pseudo-terminal
// while a job runs and erased at its end; absent when standard error is a
// pipe or LOMRE_PROGRESS=0, so scripts see exactly the bytes they always saw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "meter_screen.h"
#include "platform_skips.h"
#include "test_support.h"

using testing_support::ProcessOptions;
using testing_support::ProcessResult;
using testing_support::RandomBytes;
using testing_support::ReadFile;
using testing_support::RunOnTerminal;
using testing_support::RunProcess;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

using meter_tests::IsBlank;
using meter_tests::MeterLines;
using meter_tests::ProgressMeterCliTest;
using meter_tests::Screen;

// 200 MiB sealed, checked and opened on a terminal: each job draws its line
// again and again while it runs and leaves the screen blank. The container
// holds the file under three names: checking stored data runs near cipher
// speed, and one copy can be checked before the meter's second line is due.
TEST_F(ProgressMeterCliTest, MeterDrawnAndErasedOn200MiBSlow) {
  LOMRE_SKIP_ON_WINDOWS("a pseudo-terminal");
  const std::string bytes = RandomBytes(std::size_t{200} * 1024 * 1024, 19);
  WriteFile(work_ / "big.bin", bytes);
  const std::vector<std::string> names = {"big.bin", "same-2.bin", "same-3.bin"};
  for (std::size_t i = 1; i < names.size(); ++i) {
    std::filesystem::create_hard_link(work_ / "big.bin", work_ / names[i]);
  }
  const std::vector<std::vector<std::string>> jobs = {
      {"-encrypt", "-password=pw", "-files=big.bin;same-2.bin;same-3.bin", "-to_file=big.orvlomre"},
      {"-test", "-password=pw", "-file=big.orvlomre"},
      {"-decrypt", "-password=pw", "-file=big.orvlomre", "-to_folder=out"},
  };
  for (const auto& args : jobs) {
    SCOPED_TRACE(args[0]);
    const ProcessResult r = RunOnTerminal(Lomre(args), {}, Options());
    EXPECT_EQ(r.exitCode, 0) << r.out;
    const std::set<std::string> lines = MeterLines(r.out);
    EXPECT_GE(lines.size(), 2U) << r.out;
    EXPECT_TRUE(IsBlank(Screen(r.out))) << r.out;
  }
  for (const std::string& name : names) {
    EXPECT_TRUE(ReadFile(work_ / ("out/" + name)) == bytes) << name;
  }
}

// A job on a terminal leaves it blank whether or not it lasted long enough
// for a line; with LOMRE_PROGRESS=0 nothing at all reaches the terminal.
TEST_F(ProgressMeterCliTest, TerminalLeftBlankOrUntouched) {
  LOMRE_SKIP_ON_WINDOWS("a pseudo-terminal");
  WriteFile(work_ / "mid.bin", RandomBytes(std::size_t{16} * 1024 * 1024, 5));
  const auto seal = Lomre({"-encrypt", "-password=pw", "-files=mid.bin", "-to_file=mid.orvlomre"});
  const ProcessResult shown = RunOnTerminal(seal, {}, Options());
  EXPECT_EQ(shown.exitCode, 0);
  EXPECT_TRUE(IsBlank(Screen(shown.out))) << shown.out;

  const ProcessResult off = RunOnTerminal(seal, {}, Options({"LOMRE_PROGRESS=0"}));
  EXPECT_EQ(off.exitCode, 0);
  EXPECT_EQ(off.out, "");
  const ProcessResult tested = RunOnTerminal(Lomre({"-test", "-password=pw", "-file=mid.orvlomre"}),
                                             {}, Options({"LOMRE_PROGRESS=0"}));
  EXPECT_EQ(tested.exitCode, 0);
  EXPECT_EQ(tested.out, "");
}

// What the meter drew, one piece per carriage return, the erasing last.
std::vector<std::string> Drawings(const std::string& bytes) {
  std::vector<std::string> pieces;
  std::size_t from = 0;
  while ((from = bytes.find('\r', from)) != std::string::npos) {
    const std::size_t end = bytes.find('\r', from + 1);
    const std::string piece =
        bytes.substr(from + 1, end == std::string::npos ? std::string::npos : end - from - 1);
    if (!piece.empty()) {
      pieces.push_back(piece);
    }
    from = from + 1;
  }
  return pieces;
}

// On a terminal 1, 2 or 20 columns wide no line of the meter reaches the
// last column, so none wraps (at one column nothing fits: nothing is drawn
// at all); narrowed from 50 columns to 20 while the job runs, the lines
// drawn after it fit the new width, and so does the erasing.
TEST_F(ProgressMeterCliTest, LinesFitTheTerminalAsItIsResized) {
  LOMRE_SKIP_ON_WINDOWS("a pseudo-terminal");
  WriteFile(work_ / "mid.bin", RandomBytes(std::size_t{24} * 1024 * 1024, 7));
  const auto seal = Lomre({"-encrypt", "-password=pw", "-files=mid.bin", "-to_file=mid.orvlomre"});
  // Two threads: long enough a job for a dozen lines or more.
  const ProcessOptions options = Options({"LOMRE_THREADS=2"});
  for (const unsigned short columns : std::vector<unsigned short>{1, 2, 20}) {
    SCOPED_TRACE(columns);
    const ProcessResult r = RunOnTerminal(seal, {{"", "", columns}}, options);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    if (columns == 1) {
      EXPECT_EQ(r.out, "");
      continue;
    }
    const std::vector<std::string> drawn = Drawings(r.out);
    EXPECT_GE(drawn.size(), 3U) << r.out;
    for (const std::string& piece : drawn) {
      EXPECT_LE(piece.size(), columns - 1U) << r.out;
    }
    EXPECT_TRUE(IsBlank(Screen(r.out))) << r.out;
  }

  const ProcessResult r = RunOnTerminal(seal, {{"", "", 50}, {"MiB/s", "", 20}}, options);
  EXPECT_EQ(r.exitCode, 0) << r.out;
  const std::vector<std::string> drawn = Drawings(r.out);
  ASSERT_GE(drawn.size(), 3U) << r.out;
  bool wide = false;
  for (const std::string& piece : drawn) {
    EXPECT_LE(piece.size(), 49U) << r.out;
    wide = wide || piece.size() > 19;
  }
  EXPECT_TRUE(wide) << "no line drawn before the terminal narrowed: " << r.out;
  // The last line and the erasing, both after the resize.
  EXPECT_LE(drawn[drawn.size() - 2].size(), 19U) << r.out;
  EXPECT_EQ(drawn.back().find_first_not_of(' '), std::string::npos) << r.out;
  EXPECT_LE(drawn.back().size(), 19U) << r.out;
}

// With standard error a pipe, every mode writes what it wrote before the
// meter existed: here nothing on success, and a job's failure by its exit
// code and its one line of reason.
TEST_F(ProgressMeterCliTest, NoMeterWhenStandardErrorIsAPipe) {
  WriteFile(work_ / "mid.bin", RandomBytes(std::size_t{16} * 1024 * 1024, 6));
  const std::vector<std::pair<std::vector<std::string>, int>> runs = {
      {{"-encrypt", "-password=pw", "-files=mid.bin", "-to_file=mid.orvlomre"}, 0},
      {{"-test", "-password=pw", "-file=mid.orvlomre"}, 0},
      {{"-decrypt", "-password=pw", "-file=mid.orvlomre", "-to_folder=out"}, 0},
      {{"-decrypt", "-password=PW", "-file=mid.orvlomre", "-to_folder=out"}, 2},
  };
  for (const auto& [args, code] : runs) {
    SCOPED_TRACE(args[0]);
    const ProcessResult r = RunProcess(Lomre(args), Options());
    EXPECT_EQ(r.exitCode, code);
    EXPECT_EQ(r.out, "");
    // No meter: on success nothing, on failure only the reason.
    EXPECT_EQ(r.err, code == 0 ? ""
                               : "lomre: cannot open mid.orvlomre: wrong password or damaged "
                                 "container\r\n");
  }
}

}  // namespace
