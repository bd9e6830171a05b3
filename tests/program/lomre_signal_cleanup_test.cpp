// Every signal that would end the console build, sent while a seal or an
// open holds plaintext in temporary files, run as a real process: each one
// removes them (and the folders an open made) before the process ends by
// that very signal. A signal the program was started with ignored stays
// ignored; a real CPU-time limit (SIGXCPU) cleans up the same way.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "background_lomre.h"
#include "folder_snapshot.h"
#include "peer_archives.h"
#include "test_support.h"

using testing_support::BackgroundLomre;
using testing_support::BuiltProgram;
using testing_support::FolderSnapshot;
using testing_support::ListFolder;
using testing_support::ProcessOptions;
using testing_support::ProcessResult;
using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::SnapshotOf;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

namespace fs = std::filesystem;

constexpr std::chrono::microseconds kNoPause{0};

std::size_t TemporaryNames(const std::string& folder) {
  std::size_t count = 0;
  for (const auto& name : ListFolder(folder)) {
    count += name.rfind(".~lomre", 0) == 0 ? 1 : 0;
  }
  return count;
}

// Every signal whose default action ends a process and that can come from
// outside it, by name for the messages.
std::vector<std::pair<int, std::string>> EndingSignals() {
  std::vector<std::pair<int, std::string>> signals = {
      {SIGINT, "SIGINT"},       {SIGTERM, "SIGTERM"},     {SIGHUP, "SIGHUP"},
      {SIGQUIT, "SIGQUIT"},     {SIGPIPE, "SIGPIPE"},     {SIGALRM, "SIGALRM"},
      {SIGVTALRM, "SIGVTALRM"}, {SIGPROF, "SIGPROF"},     {SIGUSR1, "SIGUSR1"},
      {SIGUSR2, "SIGUSR2"},     {SIGXCPU, "SIGXCPU"},     {SIGIO, "SIGIO"},
      {SIGPWR, "SIGPWR"},       {SIGSTKFLT, "SIGSTKFLT"}, {SIGRTMIN, "SIGRTMIN"},
      {SIGRTMAX, "SIGRTMAX"},
  };
  return signals;
}

bool EndedBy(int status, int signal) { return WIFSIGNALED(status) && WTERMSIG(status) == signal; }

// A container of one file of `mib` MiB of zeros, made in a moment: the
// Deflate data of one MiB of zeros after a full flush are the same bytes
// each time, so they are written `mib` times over.
const char* const kZerosZip = R"(
import struct, sys, zlib
path, mib = sys.argv[1], int(sys.argv[2])
block = bytes(1 << 20)
c = zlib.compressobj(1, zlib.DEFLATED, -15)
first = c.compress(block) + c.flush(zlib.Z_FULL_FLUSH)
piece = c.compress(block) + c.flush(zlib.Z_FULL_FLUSH)
assert first == piece
data = [piece] * mib + [c.flush()]
crc = 0
for _ in range(mib):
    crc = zlib.crc32(block, crc)
packed = sum(len(d) for d in data)
name = b"zeros.bin"
with open(path, "wb") as out:
    out.write(struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 8, 0, 0x21, crc, packed,
                          mib << 20, len(name), 0) + name)
    for d in data:
        out.write(d)
    directory = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, 8, 0, 0x21, crc,
                            packed, mib << 20, len(name), 0, 0, 0, 0, 0, 0) + name
    out.write(directory)
    out.write(struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 1, 1, len(directory),
                          30 + len(name) + packed, 0))
)";

class LomreSignalCleanupTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // SIGQUIT and SIGXCPU would write a core file of the sanitized program.
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
  }
  static void TearDownTestSuite() {
    delete shared_;
    shared_ = nullptr;
  }

  // A container of one file of 2 GiB of zeros, made once: its open holds a
  // temporary file that grows for seconds.
  static std::string ZerosContainer() {
    if (shared_ == nullptr) {
      shared_ = new TempDir;
      const std::string zip = *shared_ / "zeros.zip";
      const ProcessResult made = RunProcess({"python3", "-c", kZerosZip, zip, "2048"});
      EXPECT_EQ(made.exitCode, 0) << made.err;
      testing_support::SealWithOpenssl(zip, *shared_ / "zeros.orvlomre");
      fs::remove(zip);
    }
    return *shared_ / "zeros.orvlomre";
  }

  // A container of 3,000 small entries, written by Python's zipfile and
  // sealed by `openssl enc`.
  std::string ManyEntries() {
    const std::string zip = work_ / "many.zip";
    const std::string container = work_ / "many.orvlomre";
    testing_support::WritePythonZip(zip, {}, {.many = 3000});
    testing_support::SealWithOpenssl(zip, container);
    fs::remove(zip);
    return container;
  }

  // A source of `mib` MiB of zeros that takes no room on the disk.
  std::string SparseZeros(const std::string& name, std::uintmax_t mib) {
    const std::string path = work_ / name;
    { std::ofstream(path, std::ios::binary); }
    fs::resize_file(path, mib << 20);
    return path;
  }

  // A folder with an older container in it, where a seal writes its new one.
  std::string SealTarget(const std::string& name) {
    const std::string folder = work_ / name;
    fs::create_directories(folder);
    WriteFile(folder + "/sealed.orvlomre", "older container");
    return folder;
  }

  static TempDir* shared_;
  TempDir work_;
};

TempDir* LomreSignalCleanupTest::shared_ = nullptr;

// Each signal the moment the seal's temporary file is there: the process
// ends by that signal, and the folder is as it was, the older container
// whole.
TEST_F(LomreSignalCleanupTest, EachEndingSignalDuringASealLeavesNothing) {
  const std::string source = SparseZeros("zeros.bin", 1024);
  for (const auto& [signal, name] : EndingSignals()) {
    SCOPED_TRACE(name);
    const std::string folder = SealTarget("seal-" + name);
    const FolderSnapshot before = SnapshotOf(folder);
    BackgroundLomre job({"-encrypt", "-password=pw", "-files=" + source,
                         "-to_file=" + folder + "/sealed.orvlomre"});
    ASSERT_TRUE(job.WaitFor([&] { return TemporaryNames(folder) > 0; }, kNoPause))
        << "the job ended before its temporary file was seen";
    job.Signal(signal);
    const int status = job.Wait();
    EXPECT_TRUE(EndedBy(status, signal)) << status;
    EXPECT_TRUE(SnapshotOf(folder) == before) << "the folder changed";
  }
}

// Each signal while an open into a folder that did not exist decodes its
// entry: the process ends by that signal, and neither the temporary file
// nor the folders it made are left.
TEST_F(LomreSignalCleanupTest, EachEndingSignalDuringAnOpenLeavesNothing) {
  for (const auto& [signal, name] : EndingSignals()) {
    SCOPED_TRACE(name);
    const std::string top = work_ / ("open-" + name);
    const std::string folder = top + "/inner";
    BackgroundLomre job(
        {"-decrypt", "-password=pw", "-file=" + ZerosContainer(), "-to_folder=" + folder});
    ASSERT_TRUE(
        job.WaitFor([&] { return fs::exists(folder) && TemporaryNames(folder) > 0; }, kNoPause))
        << "the job ended before its temporary file was seen";
    job.Signal(signal);
    const int status = job.Wait();
    EXPECT_TRUE(EndedBy(status, signal)) << status;
    EXPECT_FALSE(fs::exists(top));
  }
}

// Started as nohup starts a program, with SIGHUP (and here SIGPIPE)
// ignored, the open does not end on them: it finishes, every file in place.
TEST_F(LomreSignalCleanupTest, SignalIgnoredAtStartStaysIgnored) {
  const std::string container = ManyEntries();
  const std::string folder = work_ / "nohup";
  std::atomic<int> pid{0};
  ProcessOptions options;
  options.started = [&pid](int child) { pid = child; };
  ProcessResult result;
  std::thread job([&] {
    result = RunProcess({"sh", "-c", "trap '' HUP PIPE; exec \"$0\" \"$@\"", BuiltProgram("lomre"),
                         "-decrypt", "-password=pw", "-file=" + container, "-to_folder=" + folder},
                        options);
  });
  bool seen = false;
  for (int i = 0; i < 20000 && !seen; ++i) {
    seen = fs::exists(folder) && TemporaryNames(folder) > 100;
    if (!seen) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  if (pid != 0) {
    ::kill(pid, SIGHUP);
    ::kill(pid, SIGPIPE);
  }
  job.join();
  EXPECT_TRUE(seen) << "the job ended before its temporary files were seen";
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
  EXPECT_EQ(ListFolder(folder).size(), 3000U);
  EXPECT_EQ(TemporaryNames(folder), 0U);
  EXPECT_EQ(ReadFile(folder + "/f02999.txt"), "new 2999\n");
}

// `ulimit -S -t 1` on a seal of 1 GiB and on an open of 2 GiB: the kernel's
// SIGXCPU ends each job after it has removed its temporary file, and the
// open's new folder.
TEST_F(LomreSignalCleanupTest, CpuTimeLimitLeavesNothing) {
  const std::string source = SparseZeros("zeros.bin", 1024);
  const std::string container = ZerosContainer();

  const std::string target = SealTarget("limited-seal");
  const FolderSnapshot before = SnapshotOf(target);
  const std::string opened = work_ / "limited-open";
  const std::vector<std::pair<std::string, std::vector<std::string>>> jobs = {
      {"seal",
       {"-encrypt", "-password=pw", "-files=" + source, "-to_file=" + target + "/sealed.orvlomre"}},
      {"open",
       {"-decrypt", "-password=pw", "-file=" + container, "-to_folder=" + opened + "/inner"}},
  };
  for (const auto& [what, args] : jobs) {
    SCOPED_TRACE(what);
    std::vector<std::string> argv = {"sh", "-c", "ulimit -S -t 1 && exec \"$0\" \"$@\"",
                                     BuiltProgram("lomre")};
    argv.insert(argv.end(), args.begin(), args.end());
    const ProcessResult r = RunProcess(argv);
    EXPECT_EQ(r.signal, SIGXCPU) << "exit code " << r.exitCode << r.out << r.err;
  }
  EXPECT_TRUE(SnapshotOf(target) == before) << "the seal's folder changed";
  EXPECT_FALSE(fs::exists(opened));
}

}  // namespace
