// The progress meter of the real console build: drawn on a pseudo-terminal
// while a job runs and erased at its end; absent when standard error is a
// pipe or LOMRE_PROGRESS=0, so scripts see exactly the bytes they always saw.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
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

#ifndef _WIN32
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
#endif  // a pseudo-terminal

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
