// The install step of an open, on the console build run as a real process:
// what is checked before anything is written (name length, another user's
// file in a sticky folder), signals while the checked files go into place,
// SIGQUIT, a low descriptor limit, and an interrupted open into a new folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "background_lomre.h"
#include "folder_snapshot.h"
#include "jobs/decrypt_job.h"
#include "jobs/job_messages.h"
#include "peer_archives.h"
#include "test_support.h"

using testing_support::BuiltProgram;
using testing_support::FolderSnapshot;
using testing_support::ListFolder;
using testing_support::ProcessOptions;
using testing_support::ProcessResult;
using testing_support::ReadFile;
using testing_support::RunLomre;
using testing_support::RunProcess;
using testing_support::SnapshotOf;
using testing_support::TempDir;
using testing_support::WriteFile;

using testing_support::BackgroundLomre;

// The moment a target changes is caught by polling without a pause.
constexpr std::chrono::microseconds kNoPause{0};

namespace {

namespace fs = std::filesystem;

std::size_t TemporaryNames(const std::string& folder) {
  std::size_t count = 0;
  for (const auto& name : ListFolder(folder)) {
    count += name.rfind(".~lomre", 0) == 0 ? 1 : 0;
  }
  return count;
}

class LomreInstallTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // SIGQUIT would write a core file of the sanitized program.
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
  }

  // A container written by Python's zipfile and sealed by `openssl enc`:
  // `entries` (names need not be possible on this file system), then
  // `many` entries f00000.txt... holding "new <i>".
  std::string Seal(const std::vector<std::pair<std::string, std::string>>& entries, int many = 0) {
    const std::string zip = work_ / ("made" + std::to_string(made_) + ".zip");
    const std::string container = work_ / ("made" + std::to_string(made_++) + ".orvlomre");
    std::vector<testing_support::PeerZipEntry> peerEntries;
    for (const auto& [name, data] : entries) {
      peerEntries.push_back({name, data});
    }
    testing_support::WritePythonZip(zip, peerEntries, {.many = many});
    testing_support::SealWithOpenssl(zip, container);
    return container;
  }

  // A folder holding f00000.txt... as "old <i>", and keep.txt.
  std::string OldManyFolder(const std::string& name, int many) {
    const std::string folder = work_ / name;
    fs::create_directories(folder);
    for (int i = 0; i < many; ++i) {
      char file[32];
      std::snprintf(file, sizeof file, "/f%05d.txt", i);
      std::ofstream(folder + file, std::ios::binary) << "old " << i << "\n";
    }
    WriteFile(folder + "/keep.txt", "keep");
    return folder;
  }

  // How many of the `many` files hold the new bytes, the rest old ones.
  static int NewFiles(const std::string& folder, int many) {
    int fresh = 0;
    for (int i = 0; i < many; ++i) {
      char file[32];
      std::snprintf(file, sizeof file, "/f%05d.txt", i);
      const std::string bytes = ReadFile(folder + file);
      if (bytes == "new " + std::to_string(i) + "\n") {
        ++fresh;
      } else {
        EXPECT_EQ(bytes, "old " + std::to_string(i) + "\n") << file;
      }
    }
    return fresh;
  }

  TempDir work_;
  int made_ = 0;
};

// A name longer than the folder allows, after a name that exists: the open
// fails (exit code 2) before anything is written. 255 bytes still opens.
TEST_F(LomreInstallTest, NamesTooLongForTheFolderFailBeforeAnythingIsWritten) {
  std::string cjk;
  for (int i = 0; i < 200; ++i) cjk += "\xe6\x96\x87";  // 文, 3 bytes
  const struct {
    const char* label;
    std::string name;
    bool opens;
  } cases[] = {
      {"255 bytes", std::string(251, 'n') + ".txt", true},
      {"256 bytes", std::string(252, 'n') + ".txt", false},
      {"300 bytes", std::string(296, 'n') + ".txt", false},
      {"200 CJK characters", cjk, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string container = Seal({{"a.txt", "new a"}, {c.name, "long"}, {"z.txt", "new z"}});
    const std::string folder = work_ / ("out" + std::to_string(made_));
    fs::create_directories(folder);
    WriteFile(folder + "/a.txt", "old a");
    ::chmod((folder + "/a.txt").c_str(), 0640);
    const FolderSnapshot before = SnapshotOf(folder);
    const ProcessResult r =
        RunLomre({"-decrypt", "-password=pw", "-file=" + container, "-to_folder=" + folder});
    if (c.opens) {
      EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
      EXPECT_EQ(ReadFile(folder + "/" + c.name), "long");
      EXPECT_EQ(ReadFile(folder + "/a.txt"), "new a");
      continue;
    }
    EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
    EXPECT_TRUE(SnapshotOf(folder) == before) << "the folder changed";
  }
}

// The same, in the job: the outcome names the entry that cannot be created.
TEST_F(LomreInstallTest, TooLongNameIsNamedInTheOutcome) {
  const std::string name = std::string(296, 'n') + ".txt";
  const std::string container = Seal({{"a.txt", "new a"}, {name, "long"}});
  const std::string folder = work_ / "job";
  fs::create_directories(folder);
  WriteFile(folder + "/a.txt", "old a");
  const FolderSnapshot before = SnapshotOf(folder);
  const jobs::JobResult result = jobs::DecryptToFolder("pw", container, folder, false);
  EXPECT_EQ(result.outcome, jobs::JobOutcome::Failed);
  EXPECT_EQ(result.detail.rfind(jobs::kNotExtracted, 0), 0U) << result.detail;
  EXPECT_NE(result.detail.find(name), std::string::npos) << result.detail;
  EXPECT_EQ(result.detail.find("a.txt"), std::string::npos) << result.detail;
  EXPECT_TRUE(SnapshotOf(folder) == before) << "the folder changed";
}

// A target that turns into a folder after the checks, while the entries are
// decoded: the install step fails at it, and the files it had already put
// in place are swapped back. Every old file is whole under its name again.
TEST_F(LomreInstallTest, TargetChangedDuringTheOpenUndoesTheInstall) {
  const std::string container =
      Seal({{"a.txt", "new a"}, {"b.txt", "new b"}, {"n.txt", "new n"}, {"c.txt", "new c"}});
  const std::string folder = work_ / "changed";
  fs::create_directories(folder);
  WriteFile(folder + "/a.txt", "old a");
  WriteFile(folder + "/b.txt", "old b");
  WriteFile(folder + "/c.txt", "old c");
  ::chmod((folder + "/b.txt").c_str(), 0604);
  FolderSnapshot before;
  jobs::JobServices services;
  services.progress = [&](std::uint64_t, std::uint64_t) {
    if (before.empty()) {
      ASSERT_GT(TemporaryNames(folder), 0U) << "called before the checks";
      fs::remove(folder + "/c.txt");
      fs::create_directory(folder + "/c.txt");
      WriteFile(folder + "/c.txt/inside", "inside");
      before = SnapshotOf(folder);
    }
  };
  const jobs::JobResult result = jobs::DecryptToFolder("pw", container, folder, false, services);
  EXPECT_EQ(result.outcome, jobs::JobOutcome::Failed);
  EXPECT_NE(result.detail.find("c.txt"), std::string::npos) << result.detail;
  ASSERT_FALSE(before.empty());
  for (auto it = before.begin(); it != before.end();) {
    it = it->first.rfind(".~lomre", 0) == 0 ? before.erase(it) : std::next(it);
  }
  EXPECT_TRUE(SnapshotOf(folder) == before) << "the folder changed";
  EXPECT_EQ(ReadFile(folder + "/a.txt"), "old a");
}

// A sticky folder (like /tmp) owned by root, opened by an unprivileged
// user: another user's file there cannot be replaced, so nothing is; the
// user's own files and new names can.
TEST_F(LomreInstallTest, StickyFolderWithAnotherUsersFileIsLeftAsItWas) {
  if (!testing_support::RunningAsRoot()) {
    GTEST_SKIP() << "files of two users need root to set up; CI runs as root";
  }
  const unsigned nobody = testing_support::kNobody;
  ASSERT_EQ(::chmod(work_.path().c_str(), 0755), 0);
  const std::string program =
      testing_support::CopyEveryoneCanRun(BuiltProgram("lomre"), work_.path());
  const struct {
    const char* label;
    unsigned ownerOfB;
    bool opens;
  } cases[] = {
      {"b.txt of another user", 0, false},
      {"b.txt of the user", nobody, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string container =
        Seal({{"a.txt", "new a"}, {"b.txt", "new b"}, {"c.txt", "new c"}});
    ::chmod(container.c_str(), 0644);
    const std::string folder = work_ / ("sticky" + std::to_string(made_));
    fs::create_directories(folder);
    ASSERT_EQ(::chmod(folder.c_str(), 01777), 0);
    WriteFile(folder + "/a.txt", "old a");
    WriteFile(folder + "/b.txt", "old b");
    ASSERT_EQ(::chown((folder + "/a.txt").c_str(), nobody, nobody), 0);
    ASSERT_EQ(::chown((folder + "/b.txt").c_str(), c.ownerOfB, c.ownerOfB), 0);
    ::chmod((folder + "/b.txt").c_str(), 0666);
    const FolderSnapshot before = SnapshotOf(folder);
    ProcessOptions options;
    options.uid = nobody;
    const ProcessResult r = RunProcess(
        {program, "-decrypt", "-password=pw", "-file=" + container, "-to_folder=" + folder},
        options);
    if (c.opens) {
      EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
      EXPECT_EQ(ReadFile(folder + "/b.txt"), "new b");
      EXPECT_EQ(ReadFile(folder + "/c.txt"), "new c");
      continue;
    }
    EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
    EXPECT_TRUE(SnapshotOf(folder) == before) << "the folder changed";
  }
}

// SIGTERM, SIGINT and SIGHUP sent the moment the first of 20,000 targets
// changes: the install step finishes (or is undone) before the process ends
// by the signal; afterwards the files are all new or all old, and no
// temporary file is left.
TEST_F(LomreInstallTest, SignalDuringTheInstallLeavesAllOldOrAllNew_Slow) {
  constexpr int kMany = 20000;
  const std::string container = Seal({}, kMany);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    const std::string folder = OldManyFolder("many" + std::to_string(signal), kMany);
    struct stat first {};
    ASSERT_EQ(::stat((folder + "/f00000.txt").c_str(), &first), 0);
    const ino_t oldInode = first.st_ino;
    BackgroundLomre job({"-decrypt", "-password=pw", "-file=" + container, "-to_folder=" + folder});
    ASSERT_TRUE(job.WaitFor(
        [&] {
          struct stat now {};
          return ::stat((folder + "/f00000.txt").c_str(), &now) == 0 && now.st_ino != oldInode;
        },
        kNoPause))
        << "the job ended before the first target changed";
    job.Signal(signal);
    const int status = job.Wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    const int fresh = NewFiles(folder, kMany);
    EXPECT_TRUE(fresh == 0 || fresh == kMany) << fresh << " new, " << kMany - fresh << " old";
    EXPECT_EQ(TemporaryNames(folder), 0U);
    EXPECT_EQ(ListFolder(folder).size(), std::size_t{kMany} + 1);
    EXPECT_EQ(ReadFile(folder + "/keep.txt"), "keep");
  }
}

// SIGQUIT (Ctrl-\) while the entries are decoded cleans up like SIGINT:
// no temporary file, the folder as it was, and the process ends by SIGQUIT.
TEST_F(LomreInstallTest, SigquitLeavesTheFolderAsItWas) {
  constexpr int kMany = 3000;
  const std::string container = Seal({}, kMany);
  const std::string folder = OldManyFolder("quit", kMany / 2);
  const FolderSnapshot before = SnapshotOf(folder);
  BackgroundLomre job({"-decrypt", "-password=pw", "-file=" + container, "-to_folder=" + folder});
  ASSERT_TRUE(job.WaitFor([&] { return TemporaryNames(folder) > 100; }, kNoPause))
      << "the job ended before its temporary files were seen";
  job.Signal(SIGQUIT);
  const int status = job.Wait();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGQUIT) << status;
  EXPECT_EQ(TemporaryNames(folder), 0U);
  EXPECT_TRUE(SnapshotOf(folder) == before) << "the folder changed";
}

// With `ulimit -n 32`, 20,000 entries open on one thread and on sixteen:
// the files held open at once stay under the limit.
TEST_F(LomreInstallTest, LowDescriptorLimitStillOpens_Slow) {
  constexpr int kMany = 20000;
  const std::string container = Seal({}, kMany);
  for (const char* threads : {"1", "16"}) {
    SCOPED_TRACE(threads);
    const std::string folder = OldManyFolder(std::string("limit") + threads, 0);
    ProcessOptions options;
    options.extraEnv = {std::string("LOMRE_THREADS=") + threads};
    const ProcessResult r = testing_support::RunShell(
        "ulimit -n 32 && exec '" + BuiltProgram("lomre") +
            "' -decrypt -password=pw '-file=" + container + "' '-to_folder=" + folder + "'",
        options);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(NewFiles(folder, kMany), kMany);
    EXPECT_EQ(TemporaryNames(folder), 0U);
  }
}

// Under `ulimit -n 32`, with all but a few descriptors taken before the job
// starts: each run either opens every file or ends with exit code 1 and
// the reason on standard error, the folder as it was. Never exit code 2 (an
// entry that could not be written) and never silence.
TEST_F(LomreInstallTest, RunningOutOfDescriptorsIsAnUnexpectedFailure) {
  constexpr int kMany = 40;
  const std::string container = Seal({}, kMany);
  // Takes every descriptor there is, gives `free` of them back, and runs
  // the rest of the arguments.
  const std::string leaveFree = R"(
import os, resource, sys
resource.setrlimit(resource.RLIMIT_NOFILE, (32, 32))
taken = []
try:
    while True:
        taken.append(os.open("/dev/null", os.O_RDONLY))
except OSError:
    pass
free = int(sys.argv[1])
for fd in taken[len(taken) - free:]:
    os.close(fd)
for fd in taken[:len(taken) - free]:
    os.set_inheritable(fd, True)
os.execv(sys.argv[2], sys.argv[2:])
)";
  bool ranOut = false;
  bool opened = false;
  // Fewer than 6 free and the sanitizers' own checks cannot run.
  for (const int free : {6, 9, 12}) {
    for (const char* threads : {"1", "16"}) {
      SCOPED_TRACE(std::to_string(free) + " free, threads " + threads);
      const std::string folder =
          OldManyFolder("free" + std::to_string(free) + "-" + threads, kMany / 2);
      const FolderSnapshot before = SnapshotOf(folder);
      ProcessOptions options;
      options.extraEnv = {std::string("LOMRE_THREADS=") + threads};
      const ProcessResult r =
          RunProcess({"python3", "-c", leaveFree, std::to_string(free), BuiltProgram("lomre"),
                      "-decrypt", "-password=pw", "-file=" + container, "-to_folder=" + folder},
                     options);
      if (r.exitCode == 0) {
        opened = true;
        EXPECT_EQ(NewFiles(folder, kMany), kMany);
      } else {
        ranOut = true;
        EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
        EXPECT_NE(r.err.find("Too many open files"), std::string::npos) << r.err;
        EXPECT_TRUE(SnapshotOf(folder) == before) << "the folder changed";
      }
      EXPECT_EQ(TemporaryNames(folder), 0U);
    }
  }
  EXPECT_TRUE(ranOut) << "no run ran out of descriptors";
  EXPECT_TRUE(opened) << "no run opened";
}

// An open into a folder that does not exist yet, interrupted while the
// entries are decoded, takes away the folders it made.
TEST_F(LomreInstallTest, InterruptedOpenIntoANewFolderRemovesTheFoldersItMade) {
  constexpr int kMany = 3000;
  const std::string container = Seal({}, kMany);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(signal);
    const std::string top = work_ / ("new" + std::to_string(signal));
    const std::string folder = top + "/inner/deeper";
    BackgroundLomre job({"-decrypt", "-password=pw", "-file=" + container, "-to_folder=" + folder});
    ASSERT_TRUE(
        job.WaitFor([&] { return fs::exists(folder) && TemporaryNames(folder) > 100; }, kNoPause))
        << "the job ended before its temporary files were seen";
    job.Signal(signal);
    const int status = job.Wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_FALSE(fs::exists(top));
  }
}

}  // namespace
