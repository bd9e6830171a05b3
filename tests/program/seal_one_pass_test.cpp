// Sealing with the console build run as a real process: the archive goes
// through the cipher into the container's temporary file in one pass, the
// same bytes for any thread count; awkward targets and names; no plaintext
// and no temporary file left by a full disk or a signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"
#include "tmpdir_test.h"

using testing_support::BuiltProgram;
using testing_support::HaveProgram;
using testing_support::ListFolder;
using testing_support::ProcessOptions;
using testing_support::ProcessResult;
using testing_support::RandomBytes;
using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::RunShell;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

namespace fs = std::filesystem;

// Text that compresses like prose: words from a small vocabulary.
std::string TextBytes(std::size_t size, std::uint32_t seed) {
  static const char* const kWords[] = {"the ",   "archive ", "of ",     "sealed ", "files ",
                                       "and ",   "a ",       "report ", "2024 ",   "budget\n",
                                       "notes ", "kontor ",  "søknad ", "is ",     "ready.\n"};
  std::string text;
  // The loop stops at the first word that reaches size, so it overshoots by less than one word.
  // The longest words take 8 bytes, and 16 spare bytes avoid a reallocation.
  text.reserve(size + 16);
  // Unsigned arithmetic wraps by definition, so a seed gives the same text on every run. The added
  // 1 keeps seed 0 from starting at state 0.
  std::uint32_t state = seed * 2654435761U + 1;
  while (text.size() < size) {
    state = state * 1103515245U + 12345U;
    // The low bits of a generator like this repeat after short cycles, so the word is picked from
    // the upper 16 bits.
    text += kWords[(state >> 16) % (sizeof kWords / sizeof kWords[0])];
  }
  text.resize(size);
  return text;
}

// A large file written piece by piece, so the test does not hold it.
void WriteLargeFile(const std::string& path, std::size_t mebibytes) {
  std::ofstream out(path, std::ios::binary);
  const std::string random = RandomBytes(std::size_t{1} << 20, 11);
  const std::string text = TextBytes(std::size_t{1} << 20, 12);
  for (std::size_t i = 0; i < mebibytes; ++i) {
    // Even pieces are random and odd ones text, so 9 MiB holds 5 that do not compress and 4 that
    // do. A piece comes back only after 2 MiB, far beyond Deflate's 32 KiB window, so the repeated
    // random bytes gain nothing.
    const std::string& piece = i % 2 == 0 ? random : text;
    out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
  }
  // A fatal assertion needs a function that returns void, and it leaves only this helper, not the
  // test that called it.
  ASSERT_TRUE(out.good());
}

bool IsContainerTemporary(const std::string& name) {
  // rfind with position 0 tests the prefix alone. A name such as .~lomre12.tmp passes and
  // big.orvlomre does not.
  return name.rfind(".~lomre", 0) == 0 && name.size() > 4 &&
         name.compare(name.size() - 4, 4, ".tmp") == 0;
}

// The default value stands for a name that does not exist, which lets a test tell a newly made
// file from one whose permissions must be kept.
struct Mode {
  bool exists = false;
  mode_t type = 0;
  mode_t permissions = 0;
};
Mode ModeOf(const std::string& path) {
  // lstat describes a link itself and not what it leads to. With stat, a link replaced by a
  // regular file would look unchanged.
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return {};
  // A regular file with mode 0640 has st_mode 0100640, which splits into type 0100000 and
  // permissions 0640.
  return {true, static_cast<mode_t>(st.st_mode & S_IFMT), static_cast<mode_t>(st.st_mode & 07777)};
}

class SealTest : public testing_support::TmpdirTest {
 protected:
  ProcessOptions Options(const std::vector<std::string>& env = {}) const {
    ProcessOptions options = TmpdirOptions();
    // The caller's variables go after those that TmpdirOptions already set, and none of those are
    // removed.
    options.extraEnv.insert(options.extraEnv.end(), env.begin(), env.end());
    return options;
  }

  static ProcessResult Lomre(const std::vector<std::string>& args, const ProcessOptions& options) {
    return testing_support::RunLomre(args, options);
  }
  // The files argument may hold several paths separated by semicolons. The password is the one
  // that Decrypt and OpenWithOpenssl also use, so a container made here can be opened by either.
  ProcessResult Encrypt(const std::string& files, const std::string& target,
                        const std::vector<std::string>& env = {}) const {
    return Lomre({"-encrypt", "-password=pw", "-files=" + files, "-to_file=" + target},
                 Options(env));
  }
  ProcessResult Decrypt(const std::string& container, const std::string& folder) const {
    return Lomre({"-decrypt", "-password=pw", "-file=" + container, "-to_folder=" + folder},
                 Options());
  }

  // The archive inside a container, written beside it as <container>.zip.
  static std::string OpenWithOpenssl(const std::string& container) {
    // The key is the plain SHA-256 of the password and goes to openssl with a fixed IV, so no salt
    // or header has to be read from the container. This opens it without any of the program's own
    // decryption code.
    const std::string key = testing_support::Sha256Hex("pw");
    const std::string zip = container + ".zip";
    const ProcessResult r =
        RunProcess({"openssl", "enc", "-d", "-aes-256-cbc", "-K", key, "-iv",
                    testing_support::kContainerIvHex, "-in", container, "-out", zip});
    // A failure here does not stop the test: the path is returned all the same, and the checks
    // that follow run on whatever openssl left.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return zip;
  }
};

// The peers that check an archive, and how each says it is sound.
void CheckWithPeers(const std::string& zip, std::size_t entries) {
  const ProcessResult unzip = RunProcess({"unzip", "-t", zip});
  EXPECT_EQ(unzip.exitCode, 0) << unzip.out;
  const ProcessResult sevenZip = RunProcess({"7z", "t", zip});
  EXPECT_EQ(sevenZip.exitCode, 0) << sevenZip.out;
  EXPECT_NE(sevenZip.out.find("Everything is Ok"), std::string::npos) << sevenZip.out;
  // bsdtar lists one name per line, so the newlines count the entries. This holds as long as no
  // name contains a newline itself.
  const ProcessResult bsdtar = RunProcess({"bsdtar", "-tf", zip});
  EXPECT_EQ(bsdtar.exitCode, 0) << bsdtar.err;
  EXPECT_EQ(static_cast<std::size_t>(std::count(bsdtar.out.begin(), bsdtar.out.end(), '\n')),
            entries);
}

// Python's zipfile tests every CRC and gives back each entry, which must
// equal the source of that name in `folder`.
void CheckWithPython(const std::string& zip, const std::string& folder) {
  // A failed assert ends Python with a non-zero exit code and its traceback on standard error.
  // Entries are looked up directly under the folder by their stored names, so the archive must
  // hold names relative to that folder.
  const ProcessResult r = RunProcess(
      {"python3", "-c",
       "import sys, zipfile, os\n"
       "z = zipfile.ZipFile(sys.argv[1])\n"
       "assert z.testzip() is None\n"
       "for i in z.infolist():\n"
       "    assert z.read(i) == open(os.path.join(sys.argv[2], i.filename), 'rb').read(), i\n"
       "print(len(z.infolist()))\n",
       zip, folder});
  EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Seals each set of files with 1, 2 and 8 threads and compares the bytes. Since all three
// containers must be equal, it is enough to give the one from 2 threads to the outside tools and
// the one from 8 to the program's own decryption.
TEST_F(SealTest, ThreadCountsGiveTheSameContainer) {
  for (const char* tool : {"openssl", "unzip", "7z", "bsdtar", "python3"}) {
    if (!HaveProgram(tool)) GTEST_SKIP() << tool << " missing (scripts/install-deps.sh)";
  }
  // One large file of many blocks, one of random bytes (its blocks stored),
  // and 500 small files of every kind.
  fs::create_directories(work_ / "large");
  WriteLargeFile(work_ / "large/mixed.bin", 9);
  fs::create_directories(work_ / "random");
  // The odd tail of 4321 bytes makes the size 5247201, so the last block is a partial one.
  WriteFile(work_ / "random/random.bin", RandomBytes((std::size_t{5} << 20) + 4321, 21));
  WriteFile(work_ / "large/text.txt", TextBytes((std::size_t{3} << 20) + 12345, 3));
  fs::create_directories(work_ / "small");
  std::string smallList;
  for (int i = 0; i < 500; ++i) {
    const std::string path = work_ / ("small/f" + std::to_string(i) + ".dat");
    // Sizes run from 0 to 2999 and jump about: file 0 is empty, file 81 has 2997 bytes and file 82
    // has 34. The empty entry is thus covered too.
    const std::size_t size = static_cast<std::size_t>(i * 37 % 3000);
    WriteFile(path, i % 3 == 0 ? RandomBytes(size, static_cast<std::uint32_t>(i))
                               : TextBytes(size, static_cast<std::uint32_t>(i)));
    smallList += (smallList.empty() ? "" : ";") + path;
  }
  // The folder is where CheckWithPython finds the sources, so every file in the list must lie
  // directly in it.
  struct Case {
    const char* label;
    std::string list;
    std::string folder;
    std::size_t entries;
  };
  const Case cases[] = {
      {"large", (work_ / "large/mixed.bin") + ";" + (work_ / "large/text.txt"), work_ / "large", 2},
      {"random", work_ / "random/random.bin", work_ / "random", 1},
      {"small", smallList, work_ / "small", 500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::string first;
    for (const char* threads : {"1", "2", "8"}) {
      const std::string container = work_ / (std::string(c.label) + threads + ".orvlomre");
      const ProcessResult r = Encrypt(c.list, container, {std::string("LOMRE_THREADS=") + threads});
      ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
      const std::string bytes = ReadFile(container);
      // An empty string means that no container has been read for this case yet; the
      // single-threaded one becomes the reference.
      if (first.empty()) {
        first = bytes;
      } else {
        // Comparing inside EXPECT_TRUE keeps megabytes of binary data out of the message when the
        // containers differ.
        EXPECT_TRUE(bytes == first) << "LOMRE_THREADS=" << threads << " gave other bytes";
      }
    }
    const std::string zip = OpenWithOpenssl(work_ / (std::string(c.label) + "2.orvlomre"));
    CheckWithPeers(zip, c.entries);
    CheckWithPython(zip, c.folder);
    const std::string out = work_ / (std::string(c.label) + "-out");
    ASSERT_EQ(Decrypt(work_ / (std::string(c.label) + "8.orvlomre"), out).exitCode, 0);
    // Only the number of files is checked here; their contents were compared with the sources by
    // Python above.
    EXPECT_EQ(ListFolder(out).size(), c.entries);
  }
}

// Each target a user may name, with what must happen to it.
TEST_F(SealTest, TargetsTable) {
  // Each row seals the same small file onto one kind of target in a shared folder, then checks the
  // message, the target's kind and permissions, and the folder's names. Rows run in order and
  // leave their results behind, so each takes its own picture of the folder first.
  WriteFile(work_ / "a.txt", "alpha");
  const std::string scratch = work_ / "scratch";
  fs::create_directories(scratch);
  const std::string old = "older container";
  auto file = [&](const std::string& name, mode_t mode) {
    WriteFile(scratch + "/" + name, old);
    // chmod is not subject to the umask, so the file gets exactly the mode the row needs.
    EXPECT_EQ(::chmod((scratch + "/" + name).c_str(), mode), 0);
  };
  auto link = [&](const std::string& name, const std::string& to) {
    // The link text is relative and is resolved from the scratch folder, where the link lies.
    EXPECT_EQ(::symlink(to.c_str(), (scratch + "/" + name).c_str()), 0);
  };
  file("ordinary", 0640);
  file("read-only", 0444);
  // Nothing is called made-by-link yet, so sealing through this dangling link has to create it.
  link("link-to-new", "made-by-link");
  link("link-to-ordinary", "ordinary-behind-link");
  file("ordinary-behind-link", 0600);
  link("link-to-read-only", "read-only-behind-link");
  file("read-only-behind-link", 0400);
  ASSERT_EQ(::mkfifo((scratch + "/fifo").c_str(), 0644), 0);
  link("link-to-fifo", "fifo");
  fs::create_directories(scratch + "/folder");
  // A file inside shows at the end that the refused folder was not emptied or replaced.
  WriteFile(scratch + "/folder/inside", "x");
  link("link-to-folder", "folder");
  link("loop-one", "loop-two");
  link("loop-two", "loop-one");
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = scratch + "/socket";
  // sun_path is a small fixed array. The strict comparison leaves room for the terminating zero
  // that strcpy writes.
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socketPath.c_str());
  // bind is what creates the socket's name in the folder; the descriptor stays open until the rows
  // are done.
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Making a device node needs privilege, so without it this row alone is left out and the rest of
  // the table still runs.
  const bool haveDevice =
      ::mknod((scratch + "/device").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  if (!haveDevice) {
    std::cout << "[ NOTE ] mknod failed (" << std::strerror(errno)
              << "): the character device row is skipped\n";
  }

  struct Case {
    const char* target;
    int exitCode;
    // For a link this is the file it leads to: sealing to link-to-new must write made-by-link.
    // Null means that the target must be refused.
    const char* written;      // the file that gets the container, or null
    const char* reason = "";  // why it was refused, on standard error
  };
  const mode_t newMode = 0644;  // 0666 less the umask of 022 that the tests run with
  const Case cases[] = {
      {"new-name", 0, "new-name"},
      {"ordinary", 0, "ordinary"},
      {"read-only", 2, nullptr, "the file is read-only"},
      {"link-to-new", 0, "made-by-link"},
      {"link-to-ordinary", 0, "ordinary-behind-link"},
      {"link-to-read-only", 2, nullptr, "the file is read-only"},
      {"fifo", 2, nullptr, "it is not a regular file"},
      {"link-to-fifo", 2, nullptr, "it is not a regular file"},
      {"folder", 2, nullptr, "it is a folder"},
      {"link-to-folder", 2, nullptr, "it is a folder"},
      {"loop-one", 2, nullptr, "the link leads to no file"},
      {"socket", 2, nullptr, "it is not a regular file"},
      {"device", 2, nullptr, "it is not a regular file"},
  };
  ::umask(022);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    const std::string target = scratch + "/" + c.target;
    if (std::string(c.target) == "device" && !haveDevice) continue;
    const Mode before = ModeOf(target);
    // Taken before the run, because it decides two things later: which permissions to expect, and
    // whether the folder gains a name.
    const Mode writtenBefore = c.written ? ModeOf(scratch + "/" + c.written) : Mode{};
    const std::vector<std::string> namesBefore = ListFolder(scratch);
    const ProcessResult r = Encrypt(work_ / "a.txt", target);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    // The message must name the target as the user gave it, even when the cause lies behind a
    // link, as with link-to-read-only.
    EXPECT_EQ(r.err, c.exitCode == 0 ? std::string()
                                     : "lomre: cannot write " + target + ": " + c.reason + "\r\n");
    const Mode after = ModeOf(target);
    // The name itself keeps its kind: a link stays a link, a FIFO a FIFO.
    if (before.exists) {
      EXPECT_EQ(after.type, before.type);
      EXPECT_EQ(after.permissions, before.permissions);
    }
    if (c.written != nullptr) {
      const std::string written = scratch + "/" + c.written;
      const Mode mode = ModeOf(written);
      EXPECT_EQ(mode.type, static_cast<mode_t>(S_IFREG));
      // A replaced file keeps its own mode, so ordinary stays 0640, while a new one such as
      // made-by-link gets 0644.
      EXPECT_EQ(mode.permissions, writtenBefore.exists ? writtenBefore.permissions : newMode);
      const std::string out = work_ / (std::string("out-") + c.target);
      ASSERT_EQ(Decrypt(written, out).exitCode, 0);
      EXPECT_EQ(ReadFile(out + "/a.txt"), "alpha");
    } else if (before.type == S_IFREG) {
      // lstat reports links as links, so of the refused targets only the plain read-only file
      // comes here. The file behind the read-only link is checked after the loop.
      EXPECT_EQ(ReadFile(target), old);
    }
    // Nothing else appeared, no temporary file stayed.
    std::vector<std::string> namesAfter = ListFolder(scratch);
    std::vector<std::string> expected = namesBefore;
    if (c.written != nullptr && !writtenBefore.exists) {
      expected.push_back(c.written);
    }
    // The new name was added at the end, while the folder's listing is compared as it comes, in
    // sorted order.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesAfter, expected);
  }
  EXPECT_EQ(ReadFile(scratch + "/read-only-behind-link"), old);
  EXPECT_EQ(ReadFile(scratch + "/folder/inside"), "x");
  ::close(sock);
}

// A file that exists is packed as exactly that file, whatever its name
// holds; the files its name would match as a pattern stay out.
TEST_F(SealTest, WildcardCharactersInNamesOfExistingFiles) {
  const std::string src = work_ / "src";
  fs::create_directories(src);
  // Read as patterns, the names below would catch these: report?.txt fits report1.txt, a*b.txt
  // fits aXb.txt and a.b.txt, and a lone star fits them all.
  for (const char* decoy : {"report1.txt", "REPORTX.txt", "notes", "aXb.txt", "a.b.txt"}) {
    WriteFile(src + "/" + decoy, std::string("decoy ") + decoy);
  }
  const char* const names[] = {"report?.txt", "a*b.txt", "x<y.txt", "x>y.txt",
                               "|notes",      ">notes",  "p|q.txt", "*"};
  int round = 0;
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const std::string path = src + "/" + name;
    WriteFile(path, std::string("the file named ") + name);
    const std::string container = work_ / ("c" + std::to_string(round) + ".orvlomre");
    // The number goes up only here, so container and folder share it: c0 with out0, then c1 with
    // out1. A fresh folder each round lets the listing prove that a single file was packed.
    const std::string out = work_ / ("out" + std::to_string(round++));
    const ProcessResult r = Encrypt(path, container);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    ASSERT_EQ(Decrypt(container, out).exitCode, 0);
    EXPECT_EQ(ListFolder(out), std::vector<std::string>{name});
    EXPECT_EQ(ReadFile(out + "/" + name), std::string("the file named ") + name);
    // Removed so that it is not a further match for later names, and so that report?.txt no longer
    // exists when the last check asks for it.
    fs::remove(path);
  }
  // The batch line takes only names of files that exist.
  EXPECT_EQ(Encrypt(src + "/report?.txt", work_ / "pattern.orvlomre").exitCode, 5);
}

// A file-size limit is a full disk: exit code 2, the cause on standard
// error, nothing left.
TEST_F(SealTest, FileSizeLimitFailsTheJobAndLeavesNothing) {
  if (!HaveProgram("prlimit")) GTEST_SKIP() << "prlimit missing";
  WriteFile(work_ / "random.bin", RandomBytes(std::size_t{3} << 20, 3));
  WriteFile(work_ / "sealed.orvlomre", "older container");
  // The input is 3 MiB of random bytes, so the container cannot fit any of these limits. They stop
  // the writing after 1 MiB, after 4 KiB and at the very first byte.
  for (const char* limit : {"1048576", "4096", "0"}) {
    SCOPED_TRACE(limit);
    const ProcessResult r =
        RunProcess({"prlimit", std::string("--fsize=") + limit, BuiltProgram("lomre"), "-encrypt",
                    "-password=pw", "-files=" + (work_ / "random.bin"),
                    "-to_file=" + (work_ / "sealed.orvlomre")},
                   Options());
    // Passing the limit raises SIGXFSZ, which kills a process by default. The program has to
    // survive it to report the failed write and clean up.
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "lomre: cannot write " + (work_ / "sealed.orvlomre") + ": File too large\r\n");
    // The old container must still be whole, which holds only if the new one is built under
    // another name and takes its place at the end.
    EXPECT_EQ(ReadFile(work_ / "sealed.orvlomre"), "older container");
    EXPECT_EQ(ListFolder(work_.path()),
              (std::vector<std::string>{"random.bin", "sealed.orvlomre"}));
  }
}

// Watches folders while a job runs and keeps every name seen.
class FolderWatch {
 public:
  explicit FolderWatch(std::vector<std::string> folders) : folders_(std::move(folders)) {
    // The sets must exist before the thread starts, since it indexes them at once and the vector
    // must not move while it does.
    seen_.resize(folders_.size());
    thread_ = std::thread([this] {
      while (!stop_) {
        for (std::size_t i = 0; i < folders_.size(); ++i) {
          for (const auto& name : ListFolder(folders_[i])) seen_[i].insert(name);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
  }
  // Destroying a std::thread that is still joinable ends the whole process, so the watcher is
  // stopped even when a test returns early.
  ~FolderWatch() { Stop(); }
  // The thread holds a pointer to this object and would go on writing to the original if it were
  // copied.
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;
  const std::set<std::string>& Seen(std::size_t i) {
    // Joining before the set is handed out means that the thread no longer writes to it, so no
    // lock is needed. It also ends the watching for good, so call this only once the job is over.
    Stop();
    return seen_[i];
  }

 private:
  void Stop() {
    stop_ = true;
    // Later calls find nothing to join, so Seen may be called repeatedly and the destructor after
    // it.
    if (thread_.joinable()) thread_.join();
  }
  std::vector<std::string> folders_;
  std::vector<std::set<std::string>> seen_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// With $TMPDIR on a small RAM disk, a file far larger than it is sealed:
// nothing ever appears there, and the only new name beside the target is
// the container's temporary file.
TEST_F(SealTest, SmallTmpfsTmpdirIsNeverUsed_Slow) {
  if (!testing_support::RunningAsRoot()) GTEST_SKIP() << "mounting a tmpfs needs root";
  TempDir mountPoint;
  if (::mount("tmpfs", mountPoint.path().c_str(), "tmpfs", 0, "size=16m,mode=1777") != 0) {
    GTEST_SKIP() << "cannot mount a 16 MiB tmpfs: " << std::strerror(errno);
  }
  // Declared after mountPoint and so destroyed before it: the RAM disk is unmounted before its
  // folder is removed. MNT_DETACH takes it away even if something still has it in use.
  struct Unmount {
    std::string path;
    ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
  } unmount{mountPoint.path()};

  fs::create_directories(work_ / "src");
  fs::create_directories(work_ / "target");
  // About 100 of the 200 MiB are random and do not compress, so neither the archive nor the
  // container could fit in 16 MiB.
  WriteLargeFile(work_ / "src/big.bin", 200);
  // Built afresh and not with Options(), so that the RAM disk is the only TMPDIR passed in.
  ProcessOptions options;
  options.extraEnv = {"TMPDIR=" + mountPoint.path()};
  // The watch starts before the job, so that short-lived names can be caught. Index 0 is the RAM
  // disk and index 1 the target's folder.
  FolderWatch watch({mountPoint.path(), work_ / "target"});
  const ProcessResult r = Lomre({"-encrypt", "-password=pw", "-files=" + (work_ / "src/big.bin"),
                                 "-to_file=" + (work_ / "target/big.orvlomre")},
                                options);
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_TRUE(watch.Seen(0).empty());
  std::size_t temporaries = 0;
  for (const auto& name : watch.Seen(1)) {
    if (IsContainerTemporary(name)) {
      ++temporaries;
    } else {
      EXPECT_EQ(name, "big.orvlomre");
    }
  }
  // Exactly one: none would mean that the container was written straight to its final name, and
  // two that some intermediate file was made as well.
  EXPECT_EQ(temporaries, 1U);
  EXPECT_EQ(ListFolder(work_ / "target"), std::vector<std::string>{"big.orvlomre"});
  ASSERT_EQ(Decrypt(work_ / "target/big.orvlomre", work_ / "out").exitCode, 0);
  EXPECT_TRUE(ReadFile(work_ / "out/big.bin") == ReadFile(work_ / "src/big.bin"));
}

// SIGTERM or SIGINT in the middle of sealing: the temporary file is gone,
// the old container is as it was, and the process ends by that signal.
TEST_F(SealTest, SignalMidSealLeavesNothing_Slow) {
  fs::create_directories(work_ / "src");
  fs::create_directories(work_ / "target");
  // The job must still be sealing when the signal arrives, some 300 ms after its temporary file
  // appears, hence the 500 MiB.
  WriteLargeFile(work_ / "src/big.bin", 500);
  WriteFile(work_ / "target/big.orvlomre", "older container");
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    // Set from the job's thread and read from this one, hence atomic. 0 means that the process has
    // not started.
    std::atomic<int> pid{0};
    ProcessOptions options = Options();
    options.started = [&pid](int child) { pid = child; };
    ProcessResult result;
    // Lomre returns only when the process has ended, so it runs in a thread of its own while this
    // one watches the folder and sends the signal.
    std::thread job([&] {
      result = Lomre({"-encrypt", "-password=pw", "-files=" + (work_ / "src/big.bin"),
                      "-to_file=" + (work_ / "target/big.orvlomre")},
                     options);
    });
    // Wait for the temporary file, then let the job get well under way.
    bool appeared = false;
    // Up to 30000 waits of at least 1 ms each, so a job that never makes its temporary file fails
    // the test after half a minute or more and does not hang it.
    for (int i = 0; i < 30000 && !appeared; ++i) {
      for (const auto& name : ListFolder(work_ / "target")) {
        appeared = appeared || IsContainerTemporary(name);
      }
      if (!appeared) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // kill with pid 0 would signal the test's own process group, so it is sent only when a child
    // is known.
    if (pid != 0) ::kill(pid, signal);
    // The result is written by the other thread and may be read only after this join. The check of
    // appeared also waits until here, so that no failure can skip the join.
    job.join();
    EXPECT_TRUE(appeared);
    // The process must die of the signal itself and not exit with a code of its own, so that a
    // calling shell can see that it was interrupted.
    EXPECT_EQ(result.signal, signal) << "exit code " << result.exitCode << result.err;
    EXPECT_EQ(ListFolder(work_ / "target"), std::vector<std::string>{"big.orvlomre"});
    EXPECT_EQ(ReadFile(work_ / "target/big.orvlomre"), "older container");
  }
}

}  // namespace
