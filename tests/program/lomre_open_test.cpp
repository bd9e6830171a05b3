// Opening containers with the console build, run as a real process: no
// room needed in $TMPDIR, a wrong password found from the last blocks,
// signals and a target folder moved in the middle of a job, and archives of
// other programs sealed by `openssl enc`.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "background_lomre.h"
#include "peer_archives.h"
#include "platform_skips.h"
#include "test_support.h"

using testing_support::BuiltProgram;
using testing_support::HaveProgram;
using testing_support::ListFolder;
using testing_support::ProcessResult;
using testing_support::RandomBytes;
using testing_support::ReadFile;
using testing_support::RunLomre;
using testing_support::RunProcess;
using testing_support::TempDir;
using testing_support::WriteFile;

using testing_support::BackgroundLomre;

namespace {

namespace fs = std::filesystem;

bool HasTemporaryName(const std::string& folder) {
  for (const auto& name : ListFolder(folder)) {
    if (name.rfind(".~lomre", 0) == 0) {
      return true;
    }
  }
  return false;
}

class LomreOpenTest : public ::testing::Test {
 protected:
  // A container of one file of `size` zero bytes (sparse on disk, so the
  // test takes no room for it), written by lomre.
  std::string SealZeros(const std::string& name, std::uint64_t size) {
    const std::string source = work_ / name;
    { std::ofstream(source, std::ios::binary); }
    fs::resize_file(source, size);
    const std::string container = source + ".orvlomre";
    const ProcessResult sealed =
        RunLomre({"-encrypt", "-password=pw", "-files=" + source, "-to_file=" + container});
    EXPECT_EQ(sealed.exitCode, 0) << sealed.err;
    fs::remove(source);
    return container;
  }
  std::string OldFolder(const std::string& name, const std::string& entry) {
    const std::string folder = work_ / name;
    fs::create_directories(folder);
    WriteFile(folder + "/" + entry, "older file");
    WriteFile(folder + "/keep.txt", "keep");
    return folder;
  }

  TempDir work_;
};

// With $TMPDIR on a 16 MiB tmpfs, a container holding a 200 MiB file opens,
// and nothing ever appears in $TMPDIR while it does.
TEST_F(LomreOpenTest, NeedsNoRoomInTmpdir) {
  if (!testing_support::RunningAsRoot()) {
    GTEST_SKIP() << "mounting a tmpfs needs root; CI runs as root";
  }
  const std::string tmp = work_ / "small-tmp";
  fs::create_directories(tmp);
  if (::mount("tmpfs", tmp.c_str(), "tmpfs", 0, "size=16m") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  }
  const std::string container = SealZeros("big.bin", std::uint64_t{200} << 20);
  const std::string out = work_ / "out";
  bool appeared = false;
  {
    BackgroundLomre job({"-decrypt", "-password=pw", "-file=" + container, "-to_folder=" + out},
                        {"TMPDIR=" + tmp});
    job.WaitFor([&] {
      appeared = appeared || !ListFolder(tmp).empty();
      return false;
    });
    const int status = job.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  EXPECT_FALSE(appeared) << "something appeared in $TMPDIR";
  EXPECT_EQ(fs::file_size(out + "/big.bin"), std::uint64_t{200} << 20);
  EXPECT_EQ(::umount(tmp.c_str()), 0);
}

// A wrong password is found from the last blocks of the container: a
// container of 1 GiB whose body is a hole is refused with exit code 2, and
// the run reads a few blocks of it, not the gigabyte.
TEST_F(LomreOpenTest, WrongPasswordReadsOnlyTheLastBlocks) {
  WriteFile(work_ / "a.txt", "alpha");
  ASSERT_EQ(RunLomre({"-encrypt", "-password=pw", "-files=" + (work_ / "a.txt"),
                      "-to_file=" + (work_ / "small.orvlomre")})
                .exitCode,
            0);
  const std::string small = ReadFile(work_ / "small.orvlomre");
  const std::string big = work_ / "big.orvlomre";
  { std::ofstream out(big, std::ios::binary); }
  fs::resize_file(big, (std::uint64_t{1} << 30) - 32);
  {
    std::ofstream out(big, std::ios::binary | std::ios::app);
    out << small.substr(small.size() - 32);
  }
  ASSERT_EQ(fs::file_size(big), std::uint64_t{1} << 30);
  const auto started = std::chrono::steady_clock::now();
  const ProcessResult r =
      RunLomre({"-decrypt", "-password=wrong", "-file=" + big, "-to_folder=" + (work_ / "out")});
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
  EXPECT_FALSE(fs::exists(work_ / "out"));
  std::cout << "[ info     ] wrong password on a 1 GiB container: "
            << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms\n";

  if (!HaveProgram("strace")) {
    GTEST_SKIP() << "strace missing: the bytes read are not counted";
  }
  // Every read of the container, with its descriptor's path (-y).
  // The leak checker cannot run under ptrace.
  testing_support::ProcessOptions options;
  options.extraEnv = {"ASAN_OPTIONS=detect_leaks=0"};
  const ProcessResult traced =
      RunProcess({"strace", "-f", "-y", "-e", "trace=read,pread64", "-o", work_ / "trace",
                  BuiltProgram("lomre"), "-decrypt", "-password=wrong", "-file=" + big,
                  "-to_folder=" + (work_ / "out")},
                 options);
  EXPECT_EQ(traced.exitCode, 2) << traced.err;
  std::ifstream trace(work_ / "trace");
  const std::regex result("= (\\d+)$");
  std::uint64_t bytes = 0;
  for (std::string line; std::getline(trace, line);) {
    std::smatch m;
    if (line.find("<" + big + ">") != std::string::npos && std::regex_search(line, m, result)) {
      bytes += std::stoull(m[1]);
    }
  }
  EXPECT_GT(bytes, 0U);
  EXPECT_LE(bytes, 64U) << "bytes read from the container";
}

// SIGTERM and SIGINT in the middle of opening a large container: no
// temporary file is left, and the target folder is as it was.
TEST_F(LomreOpenTest, SignalsLeaveTheFolderAsItWas) {
  const std::string container = SealZeros("zeros.bin", std::uint64_t{500} << 20);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    const std::string folder = OldFolder("out" + std::to_string(signal), "zeros.bin");
    const auto before = ListFolder(folder);
    BackgroundLomre job({"-decrypt", "-password=pw", "-file=" + container, "-to_folder=" + folder},
                        {});
    ASSERT_TRUE(job.WaitFor([&] { return HasTemporaryName(folder); }))
        << "the job ended before its temporary file was seen";
    job.Signal(signal);
    const int status = job.Wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_EQ(ListFolder(folder), before);
    EXPECT_EQ(ReadFile(folder + "/zeros.bin"), "older file");
  }
}

// The target folder moved, and its path swapped for a link, in the middle
// of the job: the files go on arriving in the folder the job opened, nothing
// under a temporary name stays in it, and the folder the link points at
// receives nothing.
TEST_F(LomreOpenTest, TargetFolderMovedDuringTheJob) {
  const std::string container = SealZeros("zeros.bin", std::uint64_t{300} << 20);
  const std::string folder = OldFolder("out", "zeros.bin");
  const std::string decoy = work_ / "decoy";
  fs::create_directories(decoy);
  BackgroundLomre job({"-decrypt", "-password=pw", "-file=" + container, "-to_folder=" + folder},
                      {});
  ASSERT_TRUE(job.WaitFor([&] { return HasTemporaryName(folder); }));
  fs::rename(folder, work_ / "moved");
  fs::create_directory_symlink(decoy, folder);
  const int status = job.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(ListFolder(work_ / "moved"), (std::vector<std::string>{"keep.txt", "zeros.bin"}));
  EXPECT_EQ(fs::file_size(work_ / "moved/zeros.bin"), std::uint64_t{300} << 20);
  EXPECT_TRUE(ListFolder(decoy).empty());
}

// The container's name swapped between the container and a FIFO by another
// process, over and over while runs of each reading mode start: a run reads
// the container or refuses what it found there; none waits on the FIFO.
TEST_F(LomreOpenTest, ContainerSwappedForAFifoNeverHangs_Slow) {
  if (!HaveProgram("timeout")) GTEST_SKIP() << "timeout missing (coreutils)";
  WriteFile(work_ / "doc.txt", "the document");
  const std::string container = work_ / "sealed.orvlomre";
  const std::string other = work_ / "other";
  ASSERT_EQ(RunLomre({"-encrypt", "-password=pw", "-files=" + (work_ / "doc.txt"),
                      "-to_file=" + container})
                .exitCode,
            0);
  ASSERT_EQ(::mkfifo(other.c_str(), 0644), 0);
  const std::string out = work_ / "out";
  fs::create_directories(out);
  struct Mode {
    const char* name;
    std::vector<std::string> args;
  };
  const Mode modes[] = {
      {"-test", {"-test"}},
      {"-list", {"-list"}},
      {"-decrypt", {"-decrypt", "-to_folder=" + out}},
  };
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    while (!stop) {
      ::renameat2(AT_FDCWD, container.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE);
      // Leaves the runs a core on a small machine.
      std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
  });
  constexpr int kRuns = 300;
  for (const Mode& mode : modes) {
    SCOPED_TRACE(mode.name);
    int read = 0;
    double slowest = 0;
    for (int run = 0; run < kRuns && !HasFatalFailure(); ++run) {
      std::vector<std::string> argv = {
          "timeout",           "-s", "KILL", "3", BuiltProgram("lomre"), "-password=pw",
          "-file=" + container};
      argv.insert(argv.end(), mode.args.begin(), mode.args.end());
      const auto start = std::chrono::steady_clock::now();
      const ProcessResult r = RunProcess(argv);
      slowest = std::max(
          slowest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      // 0: read; 2: the name was a FIFO when opened; 5: it was one when the
      // command line looked.
      ASSERT_TRUE(r.exitCode == 0 || r.exitCode == 2 || r.exitCode == 5)
          << "run " << run << ": exit code " << r.exitCode << " (-1: killed after 3 s) " << r.err;
      read += r.exitCode == 0 ? 1 : 0;
    }
    std::cout << "[ NOTE ] " << mode.name << ": " << read << " of " << kRuns
              << " runs read the container; slowest run " << slowest << " s\n";
  }
  stop = true;
  swapper.join();
  const std::vector<std::string> left = ListFolder(out);
  EXPECT_TRUE(left.empty() || left == std::vector<std::string>{"doc.txt"})
      << left.size() << " names left, first " << left.front();
}

// Archives made by Info-ZIP zip, Python's zipfile, 7z and bsdtar, sealed
// by `openssl enc`, open with lomre to the same bytes.
TEST_F(LomreOpenTest, ArchivesOfOtherProgramsOpen) {
  LOMRE_SKIP_LINUX_PEER();
  if (!HaveProgram("openssl")) GTEST_SKIP() << "openssl missing";
  const std::string src = work_ / "src";
  fs::create_directories(src);
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(i) + " of a text\n";
  const std::vector<std::pair<std::string, std::string>> files = {
      {"empty.txt", ""}, {"text.txt", text}, {"random.bin", RandomBytes(300000, 7)}};
  std::string names;
  for (const auto& [name, bytes] : files) {
    WriteFile(src + "/" + name, bytes);
    names += " " + name;
  }
  struct Maker {
    const char* program;
    std::string command;  // run in the source folder, writes ../made.zip
  };
  const Maker makers[] = {
      {"zip", "zip -q -X ../made.zip" + names},
      {"python3",
       "python3 -c 'import sys, zipfile\nz = zipfile.ZipFile(\"../made.zip\", \"w\", "
       "zipfile.ZIP_DEFLATED)\nfor n in sys.argv[1:]: z.write(n)\nz.close()'" +
           names},
      {"7z", "7z a -tzip -bd ../made.zip" + names + " >/dev/null"},
      {"bsdtar", "bsdtar --format zip -cf ../made.zip" + names},
  };
  for (const auto& maker : makers) {
    SCOPED_TRACE(maker.program);
    if (!HaveProgram(maker.program)) {
      ADD_FAILURE() << maker.program << " missing (scripts/install-deps.sh installs it)";
      continue;
    }
    fs::remove(work_ / "made.zip");
    testing_support::ProcessOptions options;
    options.workingDir = src;
    const ProcessResult made = testing_support::RunShell(maker.command, options);
    ASSERT_EQ(made.exitCode, 0) << made.err;
    testing_support::SealWithOpenssl(work_ / "made.zip", work_ / "made.orvlomre");
    ASSERT_FALSE(HasFailure());
    const std::string out = work_ / (std::string("out-") + maker.program);
    const ProcessResult opened = RunLomre(
        {"-decrypt", "-password=pw", "-file=" + (work_ / "made.orvlomre"), "-to_folder=" + out});
    EXPECT_EQ(opened.exitCode, 0) << opened.out << opened.err;
    for (const auto& [name, bytes] : files) {
      EXPECT_TRUE(ReadFile(out + "/" + name) == bytes) << name;
    }
  }
}

}  // namespace
