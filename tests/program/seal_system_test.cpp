// Sealing on an unfriendly system: links planted by another user, no /proc,
// a source swapped for a FIFO, a source that changes while it is read. The
// console build runs as a real process; the texts are checked on the job.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "interfaces/progress.h"
#include "jobs/encrypt_job.h"
#include "jobs/job_result.h"
#include "test_support.h"
#include "tmpdir_test.h"

using jobs::JobOutcome;
using jobs::JobResult;
using jobs::JobServices;
using testing_support::BuiltProgram;
using testing_support::HaveProgram;
using testing_support::ListFolder;
using testing_support::ProcessOptions;
using testing_support::ProcessResult;
using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::RunShell;
using testing_support::WriteFile;

namespace {

namespace fs = std::filesystem;

constexpr const char* kProtectedSymlinks = "/proc/sys/fs/protected_symlinks";

struct Snapshot {
  bool exists = false;
  mode_t mode = 0;
  uid_t owner = 0;
  std::string bytes;
  std::string linkTo;  // what a link holds
  bool operator==(const Snapshot&) const = default;
};
Snapshot Take(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return {};
  Snapshot snap{true, st.st_mode, st.st_uid, {}, {}};
  if (S_ISLNK(st.st_mode)) {
    snap.linkTo = fs::read_symlink(path).string();
  } else if (S_ISREG(st.st_mode)) {
    snap.bytes = ReadFile(path);
  }
  return snap;
}

// Sets fs.protected_symlinks for the life of the object.
class ProtectedSymlinks {
 public:
  explicit ProtectedSymlinks(const std::string& value) {
    std::ifstream in(kProtectedSymlinks);
    std::getline(in, old_);
    Set(value);
  }
  ~ProtectedSymlinks() { Set(old_); }
  ProtectedSymlinks(const ProtectedSymlinks&) = delete;
  ProtectedSymlinks& operator=(const ProtectedSymlinks&) = delete;
  static bool Available() { return ::access(kProtectedSymlinks, W_OK) == 0; }

 private:
  static void Set(const std::string& value) {
    std::ofstream out(kProtectedSymlinks);
    out << value << "\n";
  }
  std::string old_;
};

// Text that compresses like prose, written piece by piece.
void WriteTextFile(const std::string& path, std::size_t mebibytes) {
  std::string piece;
  for (int i = 0; piece.size() < (std::size_t{1} << 20); ++i) {
    piece += "line " + std::to_string(i) + " of the report, kontor og søknad\n";
  }
  piece.resize(std::size_t{1} << 20);
  std::ofstream out(path, std::ios::binary);
  for (std::size_t i = 0; i < mebibytes; ++i) {
    out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
  }
  ASSERT_TRUE(out.good());
}

// Where process `pid` has `path` open and has read into it: the position
// of its descriptor, or nothing while it does not have it open.
std::optional<long long> ReadPosition(int pid, const std::string& path) {
  const std::string fdFolder = "/proc/" + std::to_string(pid) + "/fd";
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(fdFolder, error)) {
    std::error_code linkError;
    if (fs::read_symlink(entry.path(), linkError).string() != path) continue;
    std::ifstream info("/proc/" + std::to_string(pid) + "/fdinfo/" +
                       entry.path().filename().string());
    std::string key;
    long long position = 0;
    if (info >> key >> position && key == "pos:") return position;
  }
  return std::nullopt;
}

class SealSystemTest : public testing_support::TmpdirTest {
 protected:
  ProcessOptions Options() const { return TmpdirOptions(); }
  ProcessResult Encrypt(const std::string& files, const std::string& target) const {
    return RunProcess({BuiltProgram("lomre"), "-encrypt", "-password=pw", "-files=" + files,
                       "-to_file=" + target},
                      Options());
  }
  ProcessResult Decrypt(const std::string& container, const std::string& folder) const {
    return RunProcess({BuiltProgram("lomre"), "-decrypt", "-password=pw", "-file=" + container,
                       "-to_folder=" + folder},
                      Options());
  }
};

// In a sticky, world-writable folder, another user's link is followed only
// where the kernel would follow it: with fs.protected_symlinks=1 the seal
// run as root neither writes the file the link names nor creates one where
// a dangling link points, and says nothing succeeded; the caller's own link
// is followed, and so is any link where the rule is off.
TEST_F(SealSystemTest, PlantedLinkIsFollowedOnlyWhereTheKernelWould) {
  if (!testing_support::RunningAsRoot())
    GTEST_SKIP() << "planting a link as another user needs root";
  if (!ProtectedSymlinks::Available()) GTEST_SKIP() << kProtectedSymlinks << " cannot be written";
  WriteFile(work_ / "a.txt", "alpha");
  const std::string shared = work_ / "shared";
  ASSERT_EQ(testing_support::MakeFolder(shared, 0755), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  auto plant = [&](const std::string& name, const std::string& to, bool asNobody) {
    ProcessOptions options;
    if (asNobody) options.uid = testing_support::kNobody;
    const ProcessResult r = RunProcess({"ln", "-s", to, shared + "/" + name}, options);
    ASSERT_EQ(r.exitCode, 0) << r.err;
  };
  auto rootFile = [&](const std::string& name) {
    WriteFile(work_ / name, "root's own data in " + name);
    ASSERT_EQ(::chmod((work_ / name).c_str(), 0640), 0);
  };
  rootFile("victim");
  rootFile("victim-rule-off");
  rootFile("own-target");
  plant("backup.orvlomre", work_ / "victim", true);
  plant("dangling.orvlomre", work_ / "made-through-link", true);
  plant("rule-off.orvlomre", work_ / "victim-rule-off", true);
  plant("own.orvlomre", work_ / "own-target", false);

  struct Case {
    const char* rule;
    const char* link;
    const char* linked;  // the name the link gives
    bool followed;
  };
  const Case cases[] = {
      {"1", "backup.orvlomre", "victim", false},
      {"1", "dangling.orvlomre", "made-through-link", false},
      {"1", "own.orvlomre", "own-target", true},
      {"0", "rule-off.orvlomre", "victim-rule-off", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.link) + " with protected_symlinks=" + c.rule);
    const ProtectedSymlinks rule(c.rule);
    const std::string link = shared + "/" + c.link;
    const std::string linked = work_ / c.linked;
    const Snapshot linkBefore = Take(link);
    const Snapshot linkedBefore = Take(linked);
    const std::vector<std::string> sharedBefore = ListFolder(shared);
    const std::vector<std::string> workBefore = ListFolder(work_.path());

    const ProcessResult r = Encrypt(work_ / "a.txt", link);
    EXPECT_EQ(Take(link), linkBefore) << "the link itself stays as it was";
    EXPECT_EQ(ListFolder(shared), sharedBefore);
    if (c.followed) {
      EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
      const std::string out = work_ / (std::string("out-") + c.link);
      ASSERT_EQ(Decrypt(linked, out).exitCode, 0);
      EXPECT_EQ(ReadFile(out + "/a.txt"), "alpha");
      fs::remove_all(out);
      continue;
    }
    EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "lomre: cannot write " + link + ": the system refuses to follow the link\r\n");
    EXPECT_EQ(Take(linked), linkedBefore);
    EXPECT_EQ(ListFolder(work_.path()), workBefore);
    const JobResult job = jobs::EncryptFile("pw", work_ / "a.txt", link, false, JobServices{});
    EXPECT_EQ(job.outcome, JobOutcome::Failed);
    EXPECT_EQ(job.detail, "Lenken kan ikke følges: " + link);
    EXPECT_EQ(Take(linked), linkedBefore);
  }
}

// Without /proc (an empty folder bound over it in a private mount
// namespace), the container and the files it gives back still get the
// umask the program started with.
TEST_F(SealSystemTest, UmaskIsKeptWithoutProc) {
  if (!testing_support::RunningAsRoot()) GTEST_SKIP() << "a mount namespace needs root";
  if (!HaveProgram("unshare")) GTEST_SKIP() << "unshare missing (util-linux)";
  // A plain chroot, whose / is no mount point, cannot make its mounts
  // private: then there is no namespace to hide /proc in.
  if (const ProcessResult probe =
          RunProcess({"unshare", "--mount", "--propagation", "private", "true"}, Options());
      probe.exitCode != 0) {
    GTEST_SKIP() << "cannot make a private mount namespace here: " << probe.err;
  }
  WriteFile(work_ / "a.txt", "alpha");
  const std::string empty = work_ / "empty";
  ASSERT_EQ(testing_support::MakeFolder(empty, 0755), 0);
  struct Case {
    const char* umask;
    mode_t mode;
  };
  for (const Case& c : {Case{"077", 0600}, Case{"027", 0640}}) {
    SCOPED_TRACE(c.umask);
    const std::string container = work_ / (std::string("sealed-") + c.umask + ".orvlomre");
    const std::string out = work_ / (std::string("out-") + c.umask);
    const std::string lomre = BuiltProgram("lomre");
    const std::string script =
        "mount --bind '" + empty + "' /proc && test ! -e /proc/self/status && umask " + c.umask +
        " && { '" + lomre + "' -encrypt -password=pw '-files=" + (work_ / "a.txt") +
        "' '-to_file=" + container + "'; echo sealed $?; '" + lomre +
        "' -decrypt -password=pw '-file=" + container + "' '-to_folder=" + out +
        "'; echo opened $?; }";
    const ProcessResult r = RunProcess(
        {"unshare", "--mount", "--propagation", "private", "sh", "-c", script}, Options());
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    // A sanitizer build cannot read its options without /proc, and its leak
    // check, which needs /proc, then fails the run after the program has
    // ended; any other failure counts.
    const bool leakCheckFailed =
        r.err.find("LeakSanitizer has encountered a fatal error") != std::string::npos;
    EXPECT_TRUE(r.out == "sealed 0\nopened 0\n" ||
                (leakCheckFailed && r.out == "sealed 1\nopened 1\n"))
        << r.out << r.err;
    struct stat st {};
    ASSERT_EQ(::stat(container.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.mode);
    ASSERT_EQ(::stat((out + "/a.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.mode);
    EXPECT_EQ(ReadFile(out + "/a.txt"), "alpha");
  }
  EXPECT_TRUE(fs::exists("/proc/self/status")) << "the bind stayed in its own namespace";
}

// A source name that another process swaps between a regular file and a
// FIFO, over and over while seals run: a seal either packs the file or
// refuses it; none waits on the FIFO, and none leaves a temporary file.
TEST_F(SealSystemTest, SourceSwappedForAFifoNeverHangs_Slow) {
  if (!HaveProgram("timeout")) GTEST_SKIP() << "timeout missing (coreutils)";
  const std::string src = work_ / "src";
  const std::string out = work_ / "out";
  fs::create_directories(src);
  fs::create_directories(out);
  const std::string source = src + "/doc.txt";
  const std::string other = src + "/other";
  WriteFile(source, "the document");
  ASSERT_EQ(::mkfifo(other.c_str(), 0644), 0);
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    while (!stop) {
      ::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE);
      // Leaves the seals a core on a small machine.
      std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
  });
  constexpr int kRuns = 300;
  int packed = 0;
  double slowest = 0;
  for (int run = 0; run < kRuns; ++run) {
    const auto start = std::chrono::steady_clock::now();
    const ProcessResult r =
        RunProcess({"timeout", "-s", "KILL", "3", BuiltProgram("lomre"), "-encrypt", "-password=pw",
                    "-files=" + source, "-to_file=" + (out + "/sealed.orvlomre")},
                   Options());
    slowest = std::max(
        slowest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    // 0: packed; 2: the name was a FIFO when opened; 5: it was one when the
    // command line looked.
    ASSERT_TRUE(r.exitCode == 0 || r.exitCode == 2 || r.exitCode == 5)
        << "run " << run << ": exit code " << r.exitCode << " (137: killed after 3 s) " << r.err;
    packed += r.exitCode == 0 ? 1 : 0;
  }
  stop = true;
  swapper.join();
  std::cout << "[ NOTE ] " << packed << " of " << kRuns << " runs packed the file; slowest run "
            << slowest << " s\n";
  const std::vector<std::string> left = ListFolder(out);
  EXPECT_TRUE(left.empty() || left == std::vector<std::string>{"sealed.orvlomre"})
      << left.size() << " names left, first " << left.front();
}

// A source cut short, or appended to, while the job reads it fails the job
// with a line that names it: no container, an existing one unchanged.
TEST_F(SealSystemTest, SourceThatChangesWhileItIsReadFailsTheJob) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> change;
  };
  const Case cases[] = {
      {"truncated", [](const std::string& path) { fs::resize_file(path, 1000000); }},
      {"appended",
       [](const std::string& path) {
         std::ofstream(path, std::ios::app | std::ios::binary) << std::string(1 << 20, 'x');
       }},
  };
  const std::string container = work_ / "sealed.orvlomre";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = work_ / (std::string(c.name) + ".txt");
    WriteFile(container, "older container");
    // The job itself, changing the file once the first block is in.
    WriteTextFile(source, 32);
    const std::vector<std::string> before = ListFolder(work_.path());
    JobServices services;
    bool changed = false;
    services.progress = [&](std::uint64_t done, std::uint64_t) {
      if (done > 0 && !changed) {
        changed = true;
        c.change(source);
      }
    };
    const JobResult job = jobs::EncryptFile("pw", source, container, false, services);
    EXPECT_TRUE(changed);
    EXPECT_EQ(job.outcome, JobOutcome::Failed);
    EXPECT_EQ(job.detail,
              "Kan ikke pakke filen " + source + " (filen ble endret mens den ble pakket)");
    EXPECT_EQ(ReadFile(container), "older container");
    EXPECT_EQ(ListFolder(work_.path()), before);

    // The console build, with one thread, changed from outside as soon as
    // it has read into the file.
    WriteTextFile(source, 128);
    constexpr long long kHalf = 64LL << 20;
    std::atomic<bool> changedWhileOpen{false};
    std::thread watcher;
    ProcessOptions options = Options();
    options.extraEnv.push_back("LOMRE_THREADS=1");
    options.started = [&](int pid) {
      watcher = std::thread([&, pid] {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < give_up) {
          const std::optional<long long> position = ReadPosition(pid, source);
          // Open and read into, far from its end.
          if (position && *position > 0 && *position < kHalf) {
            c.change(source);
            changedWhileOpen = true;
            return;
          }
          std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
      });
    };
    const ProcessResult r = RunProcess({BuiltProgram("lomre"), "-encrypt", "-password=pw",
                                        "-files=" + source, "-to_file=" + container},
                                       options);
    if (watcher.joinable()) watcher.join();
    ASSERT_TRUE(changedWhileOpen) << "the file was not changed while the job read it";
    EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "lomre: cannot seal " + source + ": it changed while it was packed\r\n");
    EXPECT_EQ(ReadFile(container), "older container");
    EXPECT_EQ(ListFolder(work_.path()), before);
    fs::remove(source);
  }
}

// Stored data are read twice: once to decide and checksum them, once to
// write them out. A byte rewritten in place between the two reads (the
// size stays, so only the second checksum can tell) fails the job with the
// same line: no container, an existing one unchanged.
TEST_F(SealSystemTest, SourceRewrittenBeforeItsStoredDataAreWrittenFailsTheJob) {
  constexpr std::size_t kSize = std::size_t{3} << 20;
  struct Case {
    const char* name;
    bool duringTheDrain;  // else: the moment writing begins
    std::size_t offset;   // the byte rewritten
  };
  const Case cases[] = {
      {"as writing begins", false, 200000},
      {"while the data are written", true, kSize - 1000},
  };
  const std::string container = work_ / "sealed.orvlomre";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = work_ / "photo.jpg";
    std::string bytes = testing_support::RandomBytes(kSize, 11);
    WriteFile(source, bytes);
    WriteFile(container, "older container");
    const std::vector<std::string> before = ListFolder(work_.path());
    bool writing = false;
    bool changed = false;
    const auto rewrite = [&] {
      if (changed) return;
      changed = true;
      bytes[c.offset] = static_cast<char>(bytes[c.offset] ^ 0x5A);
      std::fstream file(source, std::ios::in | std::ios::out | std::ios::binary);
      file.seekp(static_cast<std::streamoff>(c.offset));
      file.put(bytes[c.offset]);
    };
    JobServices services;
    services.phase = [&](interfaces::Phase phase) {
      writing = phase == interfaces::Phase::Writing;
      if (writing && !c.duringTheDrain) rewrite();
    };
    // Past the sources' bytes, the progress counts the archive's: a
    // megabyte of the entry is out.
    services.progress = [&](std::uint64_t done, std::uint64_t) {
      if (writing && c.duringTheDrain && done > kSize + (std::size_t{1} << 20)) rewrite();
    };
    const JobResult job = jobs::EncryptFile("pw", source, container, false, services);
    EXPECT_TRUE(changed);
    EXPECT_EQ(ReadFile(source), bytes);
    EXPECT_EQ(job.outcome, JobOutcome::Failed);
    EXPECT_EQ(job.detail,
              "Kan ikke pakke filen " + source + " (filen ble endret mens den ble pakket)");
    EXPECT_EQ(ReadFile(container), "older container");
    EXPECT_EQ(ListFolder(work_.path()), before);
    fs::remove(source);
  }
}

}  // namespace
