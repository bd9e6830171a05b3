// The console build in a folder that other users can write, each case with a
// real second user racing it: a link planted under a temporary name, a file
// planted at a target in a sticky folder before the checks and after them,
// and a SIGKILL while the entries are decoded or go into place.
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "background_lomre.h"
#include "folder_snapshot.h"
#include "peer_archives.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::BackgroundLomre;
using testing_support::FolderSnapshot;
using testing_support::ListFolder;
using testing_support::ProcessOptions;
using testing_support::ProcessResult;
using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::SnapshotOf;
using testing_support::TempDir;
using testing_support::WriteFile;

// The second user, who owns or shares the folder and plants files in it.
constexpr unsigned kPlanter = 65533;

// What the planter runs. "link": every temporary name of the job that
// appears is moved aside and a link to the victim put in its place.
// "plant": as soon as the job's first temporary file appears, the target is
// created, mode 0666; then every file in the folder is read, again and
// again, and any byte of the marker counts as plaintext leaked. Both write
// their counts to the report when SIGTERM ends them.
constexpr const char* kRacer = R"PY(
import os, signal, sys
mode, folder, arg, report, ready = sys.argv[1:6]
counts = [0, 0]
def stop(*_):
    with open(report, "w") as out:
        out.write("%d %d\n" % (counts[0], counts[1]))
    os._exit(0)
signal.signal(signal.SIGTERM, stop)
open(ready, "w").close()
aside = 0
planted = False
while True:
    try:
        names = os.listdir(folder)
    except OSError:
        continue
    for name in names:
        path = os.path.join(folder, name)
        job = name.startswith(".~lomre") and name.endswith(".tmp")
        if mode == "link" and job and not os.path.islink(path):
            try:
                aside += 1
                os.rename(path, os.path.join(folder, ".aside%d" % aside))
                os.symlink(arg, path)
                counts[0] += 1
            except OSError:
                pass
        elif mode == "plant":
            if job and not planted:
                try:
                    fd = os.open(os.path.join(folder, arg), os.O_CREAT | os.O_EXCL | os.O_WRONLY, 0o666)
                    os.fchmod(fd, 0o666)
                    os.close(fd)
                    counts[0] += 1
                except OSError:
                    pass
                planted = True
            try:
                with open(path, "rb") as f:
                    if b"secret" in f.read():
                        counts[1] += 1
            except OSError:
                pass
)PY";

// A process of the planter's running the racer until Stop().
class Racer {
 public:
  Racer(const std::string& work, const std::string& mode, const std::string& folder,
        const std::string& arg)
      : report_(work + "/racer/report"), ready_(work + "/racer/ready") {
    // The racer's own folder, for what it reports.
    fs::remove_all(work + "/racer");
    fs::create_directories(work + "/racer");
    EXPECT_EQ(::chown((work + "/racer").c_str(), kPlanter, kPlanter), 0);
    const std::string script = work + "/racer/racer.py";
    WriteFile(script, kRacer);
    ::chmod(script.c_str(), 0644);
    pid_ = ::fork();
    if (pid_ == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(kPlanter) != 0 || ::setuid(kPlanter) != 0) {
        ::_exit(97);
      }
      ::execl("/usr/bin/python3", "python3", script.c_str(), mode.c_str(), folder.c_str(),
              arg.c_str(), report_.c_str(), ready_.c_str(), static_cast<char*>(nullptr));
      ::_exit(96);
    }
    for (int i = 0; i < 5000 && !fs::exists(ready_); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  ~Racer() { Stop(); }
  Racer(const Racer&) = delete;
  Racer& operator=(const Racer&) = delete;

  // Ends the racer; its two counts.
  std::pair<int, int> Stop() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
      pid_ = -1;
      int first = 0;
      int second = 0;
      if (std::FILE* in = std::fopen(report_.c_str(), "r")) {
        if (std::fscanf(in, "%d %d", &first, &second) != 2) {
          first = second = 0;
        }
        std::fclose(in);
      }
      counts_ = {first, second};
    }
    return counts_;
  }

 private:
  std::string report_;
  std::string ready_;
  pid_t pid_ = -1;
  std::pair<int, int> counts_{0, 0};
};

struct Identity {
  unsigned mode = 0;
  unsigned owner = 0;
  std::string bytes;
  bool operator==(const Identity&) const = default;
};

void PrintTo(const Identity& identity, std::ostream* out) {
  *out << "mode 0" << std::oct << identity.mode << std::dec << " owner " << identity.owner << " \""
       << identity.bytes << "\"";
}

Identity IdentityOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return {static_cast<unsigned>(st.st_mode & 07777), static_cast<unsigned>(st.st_uid),
          ReadFile(path)};
}

class LomreNeighboursTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing_support::RunningAsRoot()) {
      GTEST_SKIP() << "files of two users need root to set up; CI runs as root";
    }
    if (!fs::exists("/usr/bin/python3")) {
      GTEST_SKIP() << "the racing user runs /usr/bin/python3, which is missing";
    }
    ASSERT_EQ(::chmod(work_.path().c_str(), 0755), 0);
    program_ =
        testing_support::CopyEveryoneCanRun(testing_support::BuiltProgram("lomre"), work_.path());
  }

  // A container of `many` entries f00000.txt... ("secret <i>"), then the
  // named ones, readable by every user.
  std::string Seal(const std::vector<std::pair<std::string, std::string>>& named, int many) {
    const std::string zip = work_ / ("made" + std::to_string(made_) + ".zip");
    const std::string container = work_ / ("made" + std::to_string(made_++) + ".orvlomre");
    std::vector<testing_support::PeerZipEntry> entries;
    for (int i = 0; i < many; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "f%05d.txt", i);
      entries.push_back({name, "secret " + std::to_string(i)});
    }
    for (const auto& [name, data] : named) {
      entries.push_back({name, data});
    }
    testing_support::WritePythonZip(zip, entries, {});
    testing_support::SealWithOpenssl(zip, container);
    ::chmod(container.c_str(), 0644);
    return container;
  }

  std::string Folder(const std::string& name, unsigned owner, unsigned mode) {
    const std::string folder = work_ / name;
    fs::create_directories(folder);
    EXPECT_EQ(::chown(folder.c_str(), owner, owner), 0);
    EXPECT_EQ(::chmod(folder.c_str(), mode), 0);
    return folder;
  }

  // A file of `owner` with `mode`, whatever the umask.
  static void Plant(const std::string& path, const std::string& bytes, unsigned owner,
                    unsigned mode) {
    WriteFile(path, bytes);
    EXPECT_EQ(::chown(path.c_str(), owner, owner), 0);
    EXPECT_EQ(::chmod(path.c_str(), mode), 0);
  }

  ProcessResult Run(const std::vector<std::string>& args, std::optional<unsigned> uid = {}) {
    std::vector<std::string> argv = {program_};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessOptions options;
    options.uid = uid;
    return RunProcess(argv, options);
  }

  TempDir work_;
  std::string program_;
  int made_ = 0;
};

// Root opens into, and seals into, a folder the planter owns and can write
// (not sticky), whose files the planter made 06777. While the job works the
// planter swaps each temporary file for a link to a file only root may
// read. The job gives a mode only on its own descriptor, so the victim
// keeps its mode and owner in every run, whatever the job's outcome.
TEST_F(LomreNeighboursTest, LinkPlantedAtATemporaryNameChangesNoOtherFile) {
  const std::string victim = work_ / "victim.txt";
  Plant(victim, "root only", 0, 0600);
  const Identity victimBefore = IdentityOf(victim);
  const std::string source = work_ / "source.bin";
  WriteFile(source, testing_support::RandomBytes(32u << 20, 7));
  const std::string container = Seal({}, 3000);
  int planted = 0;
  for (int run = 0; run < 3; ++run) {
    for (const bool seal : {false, true}) {
      SCOPED_TRACE(std::string(seal ? "seal" : "open") + " run " + std::to_string(run));
      const std::string inbox = Folder("inbox" + std::to_string(made_++), kPlanter, 0755);
      Plant(inbox + (seal ? "/backup.orvlomre" : "/f00000.txt"), "planter's", kPlanter, 06777);
      Racer racer(work_.path(), "link", inbox, victim);
      const ProcessResult r =
          seal ? Run({"-encrypt", "-password=pw", "-files=" + source,
                      "-to_file=" + inbox + "/backup.orvlomre"})
               : Run({"-decrypt", "-password=pw", "-file=" + container, "-to_folder=" + inbox});
      planted += racer.Stop().first;
      EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 2) << r.exitCode << r.out << r.err;
      EXPECT_EQ(IdentityOf(victim), victimBefore);
    }
  }
  EXPECT_GT(planted, 0) << "the racer never caught a temporary file";
}

// A sticky folder like /tmp, owned by root. The planter's 0666 file at the
// target is refused before anything is written, by root as well: exit code
// 2, the folder (the planted file included) exactly as it was, and no byte
// of plaintext anywhere the planter can read.
TEST_F(LomreNeighboursTest, FilePlantedInAStickyFolderIsRefused) {
  const std::string source = work_ / "report.txt";
  WriteFile(source, "secret report");
  ::chmod(source.c_str(), 0644);
  const std::string container = Seal({{"secret.txt", "secret text"}}, 0);
  const struct {
    const char* label;
    bool seal;
    std::optional<unsigned> uid;
  } cases[] = {
      {"open as root", false, std::nullopt},
      {"open as another user", false, testing_support::kNobody},
      {"seal as root", true, std::nullopt},
      {"seal as another user", true, testing_support::kNobody},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string shared = Folder("shared" + std::to_string(made_++), 0, 01777);
    const std::string target = shared + (c.seal ? "/backup.orvlomre" : "/secret.txt");
    Plant(target, "", kPlanter, 0666);
    const FolderSnapshot before = SnapshotOf(shared);
    const ProcessResult r =
        c.seal ? Run({"-encrypt", "-password=pw", "-files=" + source, "-to_file=" + target}, c.uid)
               : Run({"-decrypt", "-password=pw", "-file=" + container, "-to_folder=" + shared},
                     c.uid);
    EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
    EXPECT_NE(r.err.find(c.seal ? "backup.orvlomre" : "secret.txt"), std::string::npos)
        << "the refused file is not named: " << r.err;
    EXPECT_TRUE(SnapshotOf(shared) == before) << "the folder changed";
  }
}

// An unprivileged user (umask 077) opens into a sticky folder; the moment
// the job's first temporary file appears, the planter creates a target of
// the container, mode 0666, and then reads every file in the folder again
// and again. The swap refuses the planted file, the open fails and leaves
// only the planter's file, and the planter never reads a byte of plaintext:
// each temporary file stays owner-only until its own swap.
TEST_F(LomreNeighboursTest, TargetPlantedAfterTheChecksNeverSeesThePlaintext) {
  const std::string container = Seal({{"a.txt", "secret a"}}, 3000);
  ProcessOptions asUser;
  asUser.uid = testing_support::kNobody;
  int planted = 0;
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const std::string shared = Folder("shared" + std::to_string(made_++), 0, 01777);
    Racer racer(work_.path(), "plant", shared, "a.txt");
    const ProcessResult r =
        RunProcess({"/bin/sh", "-c", "umask 077 && exec \"$0\" \"$@\"", program_, "-decrypt",
                    "-password=pw", "-file=" + container, "-to_folder=" + shared},
                   asUser);
    const auto [plants, leaked] = racer.Stop();
    planted += plants;
    EXPECT_EQ(leaked, 0) << "the planter read plaintext";
    if (plants > 0) {
      EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
      EXPECT_EQ(ListFolder(shared), std::vector<std::string>{"a.txt"});
      EXPECT_EQ(ReadFile(shared + "/a.txt"), "");
    }
  }
  EXPECT_GT(planted, 0) << "the racer never planted its file";
}

// A SIGKILL runs no cleanup. Killed while the entries are decoded, and
// again once the first target has changed (the files going into place),
// the open leaves temporary files, but none of them that holds this open's
// plaintext may be read by anyone but its owner: only a file already
// swapped in takes its final mode, and what a temporary name holds after
// a swap is the old file, with its own mode.
TEST_F(LomreNeighboursTest, SigkillLeavesNoPlaintextReadableByOthers) {
  constexpr int kMany = 3000;
  const std::string container = Seal({}, kMany);
  for (const bool installing : {false, true}) {
    SCOPED_TRACE(installing ? "killed during the swaps" : "killed while decoding");
    const std::string folder = work_ / ("folder" + std::to_string(made_++));
    fs::create_directories(folder);
    for (int i = 0; i < kMany; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "/f%05d.txt", i);
      Plant(folder + name, "old " + std::to_string(i), 0, 0644);
    }
    BackgroundLomre lomre(
        {"-decrypt", "-password=pw", "-file=" + container, "-to_folder=" + folder});
    const auto moment = [&]() {
      if (installing) {
        return ReadFile(folder + "/f00000.txt") != "old 0";
      }
      int staged = 0;
      for (const auto& name : ListFolder(folder)) {
        staged += name.rfind(".~lomre", 0) == 0 ? 1 : 0;
      }
      return staged > 100;
    };
    ASSERT_TRUE(lomre.WaitFor(moment, std::chrono::microseconds(0))) << "the open ended first";
    lomre.Signal(SIGKILL);
    lomre.Wait();
    int plaintext = 0;
    for (const auto& name : ListFolder(folder)) {
      const std::string path = folder + "/" + name;
      if (name.rfind(".~lomre", 0) == 0 && ReadFile(path).rfind("secret", 0) == 0) {
        ++plaintext;
        struct stat st {};
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 077, 0u) << name << " holds plaintext and others may read it";
      }
    }
    EXPECT_GT(plaintext, 0) << "the kill left no temporary file to look at";
  }
}

}  // namespace
