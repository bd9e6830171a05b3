// The progress meter of the real console build: drawn on a pseudo-terminal
// while a job runs and erased at its end; absent when standard error is a
// pipe or LOMRE_PROGRESS=0, so scripts see exactly the bytes they always saw.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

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

// The screen a terminal shows after `bytes`, for the little the meter and
// the program write: printable characters, CR and LF. Anything else fails.
std::vector<std::string> Screen(const std::string& bytes) {
  std::vector<std::string> rows(1);
  std::size_t column = 0;
  for (const char c : bytes) {
    if (c == '\r') {
      column = 0;
    } else if (c == '\n') {
      rows.emplace_back();
      column = 0;
    } else {
      EXPECT_GE(static_cast<unsigned char>(c), 0x20) << "control byte on the terminal";
      std::string& row = rows.back();
      if (row.size() <= column) {
        row.resize(column + 1, ' ');
      }
      row[column++] = c;
    }
  }
  return rows;
}

bool IsBlank(const std::vector<std::string>& screen) {
  return screen.size() == 1 && screen[0].find_first_not_of(' ') == std::string::npos;
}

// The distinct meter lines that were drawn.
std::set<std::string> MeterLines(const std::string& bytes) {
  static const std::regex line(
      R"(\r( {0,2}\d{1,3}%  \d+\.\d of \d+\.\d MiB  \d+\.\d MiB/s  (?:(?:\d+:)?\d+:\d\d|--:--) left))");
  std::set<std::string> lines;
  for (std::sregex_iterator it(bytes.begin(), bytes.end(), line), end; it != end; ++it) {
    lines.insert(it->str(1));
  }
  return lines;
}

class ProgressMeterCliTest : public ::testing::Test {
 protected:
  std::vector<std::string> Lomre(const std::vector<std::string>& args) {
    return testing_support::LomreArgv(args);
  }
  ProcessOptions Options(const std::vector<std::string>& env = {}) {
    ProcessOptions options;
    options.workingDir = work_.path();
    options.extraEnv = env;
    options.extraEnv.push_back("TMPDIR=" + tmp_.path());
    return options;
  }

  TempDir work_;
  TempDir tmp_;
};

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
