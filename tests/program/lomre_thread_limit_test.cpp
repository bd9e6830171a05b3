// A thread the console build needs cannot be started, run as a real process
// under real limits: too few processes for the user (RLIMIT_NPROC) or too
// little address space for a thread's stack (RLIMIT_AS). Each seal and each
// open into a new folder ends with exit code 1 and the reason on standard
// error, and leaves nothing: no temporary file, no folder it made.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "folder_snapshot.h"
#include "test_support.h"

using testing_support::BuiltProgram;
using testing_support::FolderSnapshot;
using testing_support::ProcessOptions;
using testing_support::ProcessResult;
using testing_support::RandomBytes;
using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::SnapshotOf;
using testing_support::TempDir;
using testing_support::WriteFile;

extern char** environ;

namespace {

namespace fs = std::filesystem;

const std::string kNoThread = "Cannot start a thread: Resource temporarily unavailable\r\n";

// A value of /proc/PID/status ("VmSize", "Threads"), as its number; -1 when
// it cannot be read.
long StatusValue(pid_t pid, const std::string& key) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key + ":", 0) == 0) {
      return std::strtol(line.c_str() + key.size() + 1, nullptr, 10);
    }
  }
  return -1;
}

class LomreThreadLimitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every user may write here, and read the files.
    ::chmod(work_.path().c_str(), 0777);
    WriteFile(work_ / "a.bin", RandomBytes(std::size_t{3} << 20, 11));
    const ProcessResult sealed = testing_support::RunLomre(
        {"-encrypt", "-password=pw", "-files=" + (work_ / "a.bin"), "-to_file=" + Container()});
    ASSERT_EQ(sealed.exitCode, 0) << sealed.err;
    WriteFile(work_ / "old.orvlomre", "older container");
    for (const char* name : {"a.bin", "sealed.orvlomre", "old.orvlomre"}) {
      ::chmod((work_ / name).c_str(), 0666);
    }
  }

  std::string Container() const { return work_ / "sealed.orvlomre"; }

  // The two jobs: a seal over the older container, and an open into a
  // folder two levels below one that does not exist.
  std::vector<std::pair<std::string, std::vector<std::string>>> Jobs(
      const std::string& password) const {
    return {
        {"seal",
         {"-encrypt", password, "-files=" + (work_ / "a.bin"),
          "-to_file=" + (work_ / "old.orvlomre")}},
        {"open",
         {"-decrypt", password, "-file=" + Container(), "-to_folder=" + (work_ / "new/deeper")}},
    };
  }

  // What a failed job must leave: the folder as it was, no "new" folder.
  void ExpectNothingLeft(const FolderSnapshot& before) {
    EXPECT_TRUE(SnapshotOf(work_.path()) == before) << "the folder changed";
    EXPECT_FALSE(fs::exists(work_ / "new"));
  }

  // Runs lomre with `args`, its password on descriptor 3; once it waits for
  // the password (its signal watcher started), its address space is limited
  // to what it has then plus `marginMiB`, as `prlimit --pid` would do.
  ProcessResult RunWithAddressSpaceMargin(const std::vector<std::string>& args,
                                          unsigned marginMiB) {
    int password[2];
    if (::pipe(password) != 0) throw std::runtime_error("pipe failed");
    const std::string outPath = work_ / "run.out";
    const std::string errPath = work_ / "run.err";
    std::vector<std::string> argv = {BuiltProgram("lomre")};
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t pid = ::fork();
    if (pid == 0) {
      // A thread's stack is the stack limit's size: fixed, so the margins
      // mean the same everywhere.
      const rlimit stack{8 << 20, 8 << 20};
      ::setrlimit(RLIMIT_STACK, &stack);
      ::setenv("LOMRE_THREADS", "8", 1);
      const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::close(password[1]);
      if (::dup2(password[0], 3) != 3 || ::dup2(out, 1) != 1 || ::dup2(err, 2) != 2) _exit(126);
      std::vector<char*> cargv;
      for (auto& a : argv) cargv.push_back(a.data());
      cargv.push_back(nullptr);
      ::execv(cargv[0], cargv.data());
      _exit(127);
    }
    ::close(password[0]);
    const fs::path program = fs::canonical(argv[0]);
    bool waiting = false;
    for (int i = 0; i < 20000 && !waiting; ++i) {
      std::error_code error;
      waiting = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error) == program &&
                StatusValue(pid, "Threads") >= 2;
      if (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(waiting) << "the program never came to wait for its password";
    const long size = StatusValue(pid, "VmSize");  // KiB
    const rlim_t limit = static_cast<rlim_t>(size) * 1024 + rlim_t{marginMiB} * 1024 * 1024;
    const rlimit address{limit, limit};
    EXPECT_EQ(::prlimit(pid, RLIMIT_AS, &address, nullptr), 0) << std::strerror(errno);
    EXPECT_EQ(::write(password[1], "pw\n", 3), 3);
    ::close(password[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ProcessResult result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    result.out = ReadFile(outPath);
    result.err = ReadFile(errPath);
    fs::remove(outPath);
    fs::remove(errPath);
    return result;
  }

  TempDir work_;
};

// As a user with no other process, limited to 1 to 9 processes and with
// eight worker threads asked for: at 1 and 2 the signal watcher cannot
// start, from 3 on a worker thread part of the way through the pool. Every
// run fails the same way and leaves nothing; with room for every thread the
// same jobs succeed.
TEST_F(LomreThreadLimitTest, ProcessLimitEndsTheJobWithItsReason) {
  if (!testing_support::RunningAsRoot()) GTEST_SKIP() << "a user of its own needs root";
  if (!testing_support::HaveProgram("prlimit")) GTEST_SKIP() << "prlimit missing (util-linux)";
  TempDir programs;
  const std::string lomre =
      testing_support::CopyEveryoneCanRun(BuiltProgram("lomre"), programs.path());
  const FolderSnapshot before = SnapshotOf(work_.path());
  // The limit counts every process of the real user: one that nothing else
  // runs as, a new one for each run, from a range no account and no other
  // case uses.
  const unsigned firstUser = 40'000 + static_cast<unsigned>(::getpid() % 1'000) * 20;
  ProcessOptions probe;
  probe.uid = firstUser;
  if (RunProcess({"true"}, probe).exitCode == 126) {
    GTEST_SKIP() << "cannot become user " << firstUser << " here";
  }
  for (unsigned limit = 1; limit <= 9; ++limit) {
    for (const auto& [what, args] : Jobs("-password=pw")) {
      SCOPED_TRACE(what + " with at most " + std::to_string(limit) + " processes");
      ProcessOptions options;
      options.uid = firstUser + limit;
      options.extraEnv = {"LOMRE_THREADS=8"};
      if (limit < 3) {
        // The leak check at the end needs a thread of its own.
        options.extraEnv.push_back("ASAN_OPTIONS=detect_leaks=0:abort_on_error=1");
      }
      std::vector<std::string> argv = {"prlimit", "--nproc=" + std::to_string(limit), lomre};
      argv.insert(argv.end(), args.begin(), args.end());
      const ProcessResult r = RunProcess(argv, options);
      EXPECT_EQ(r.signal, 0);
      EXPECT_EQ(r.exitCode, 1);
      EXPECT_EQ(r.err, kNoThread);
      EXPECT_EQ(r.out, "");
      ExpectNothingLeft(before);
    }
  }
  for (const auto& [what, args] : Jobs("-password=pw")) {
    SCOPED_TRACE(what + " with room for every thread");
    ProcessOptions options;
    options.uid = firstUser + 10;
    options.extraEnv = {"LOMRE_THREADS=8"};
    std::vector<std::string> argv = {"prlimit", "--nproc=32", lomre};
    argv.insert(argv.end(), args.begin(), args.end());
    const ProcessResult r = RunProcess(argv, options);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  }
  EXPECT_TRUE(ReadFile(work_ / "new/deeper/a.bin") == ReadFile(work_ / "a.bin"));
}

// The address space limited, as root (whom no process limit holds back),
// to a few MiB more than the program has when its job starts: each thread
// stack is 8 MiB, so the pool cannot be completed. And, where the program
// carries no sanitizer (which reserves terabytes of address space at
// start), limited from the start as `ulimit -v` does: 30,000 KiB and more.
TEST_F(LomreThreadLimitTest, AddressSpaceLimitEndsTheJobWithItsReason) {
  const FolderSnapshot before = SnapshotOf(work_.path());
  for (const unsigned margin : {4U, 12U, 20U, 36U}) {
    for (const auto& [what, args] : Jobs("-password_from=fd:3")) {
      SCOPED_TRACE(what + " with " + std::to_string(margin) + " MiB to spare");
      const ProcessResult r = RunWithAddressSpaceMargin(args, margin);
      EXPECT_EQ(r.signal, 0);
      EXPECT_EQ(r.exitCode, 1);
      EXPECT_EQ(r.err, kNoThread);
      EXPECT_EQ(r.out, "");
      ExpectNothingLeft(before);
    }
  }
  if (testing_support::kSanitized || !testing_support::HaveProgram("prlimit")) {
    return;
  }
  for (const unsigned kib : {30000U, 45000U, 60000U}) {
    for (const auto& [what, args] : Jobs("-password=pw")) {
      SCOPED_TRACE(what + " under ulimit -v " + std::to_string(kib));
      std::vector<std::string> argv = {"prlimit", "--as=" + std::to_string(kib * 1024ULL),
                                       "--stack=" + std::to_string(8 << 20), BuiltProgram("lomre")};
      argv.insert(argv.end(), args.begin(), args.end());
      ProcessOptions options;
      options.extraEnv = {"LOMRE_THREADS=8"};
      const ProcessResult r = RunProcess(argv, options);
      EXPECT_EQ(r.exitCode, 1);
      EXPECT_EQ(r.err, kNoThread);
      ExpectNothingLeft(before);
    }
  }
}

}  // namespace
