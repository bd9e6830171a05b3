// The small shared routines: list splitting, the write-access probe and the
// lock probe.
#include "jobs/file_routines.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "platform_skips.h"
#include "test_support.h"

using jobs::CanWriteToFolder;
using jobs::IsFileLocked;
using jobs::SplitString;
using testing_support::ListFolder;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

struct SplitCase {
  const char* text;
  const char* separator;
  std::vector<std::string> pieces;
};

TEST(SplitStringTest, Table) {
  const SplitCase cases[] = {
      {"a;b", ";", {"a", "b"}},
      {"a;;b", ";", {"a", "", "b"}},
      {";a", ";", {"", "a"}},
      {"a;", ";", {"a"}},
      {"a;;", ";", {"a", ""}},
      {";", ";", {""}},
      {"", ";", {}},
      {"abc", ";", {"abc"}},
      {"x=a=b", "=", {"x", "a", "b"}},
      {"=", "=", {""}},
      {"a;;;b", ";;", {"a", ";b"}},
      {";;;;", ";;", {"", ""}},
      {"a;", ";;", {"a;"}},
      {"ø;\xCE\xB1", ";", {"ø", "\xCE\xB1"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SplitString(c.text, c.separator), c.pieces)
        << "text '" << c.text << "' at '" << c.separator << "'";
  }
}

TEST(CanWriteToFolderTest, WritableFolderLeavesNothing) {
  TempDir dir;
  EXPECT_TRUE(CanWriteToFolder(dir.path()));
  EXPECT_TRUE(ListFolder(dir.path()).empty());
}

TEST(CanWriteToFolderTest, ExistingProbeFileIsLeftUnchanged) {
  TempDir dir;
  const std::string mine = dir / "asdf.asdf";
  WriteFile(mine, "the user's own file\n");
  chmod(mine.c_str(), 0640);
  struct stat before {};
  ASSERT_EQ(stat(mine.c_str(), &before), 0);
  EXPECT_TRUE(CanWriteToFolder(dir.path()));
  EXPECT_EQ(ReadFile(mine), "the user's own file\n");
  struct stat after {};
  ASSERT_EQ(stat(mine.c_str(), &after), 0);
  EXPECT_EQ(before.st_mode, after.st_mode);
#ifdef _WIN32  // whole seconds only in Windows' C runtime
  EXPECT_EQ(before.st_mtime, after.st_mtime);
#else
  EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
  EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
#endif
  EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"asdf.asdf"});
}

TEST(CanWriteToFolderTest, LinkNamedLikeTheProbeIsNotFollowed) {
  LOMRE_SKIP_ON_WINDOWS("symbolic links made by the test");
#ifndef _WIN32
  TempDir dir;
  TempDir elsewhere;
  ASSERT_EQ(symlink((elsewhere / "victim").c_str(), (dir / "asdf.asdf").c_str()), 0);
  EXPECT_TRUE(CanWriteToFolder(dir.path()));
  EXPECT_TRUE(ListFolder(elsewhere.path()).empty());
#endif
}

TEST(CanWriteToFolderTest, MissingFolderOrFileIsNotWritable) {
  TempDir dir;
  EXPECT_FALSE(CanWriteToFolder(dir / "missing"));
  WriteFile(dir / "plain", "x");
  EXPECT_FALSE(CanWriteToFolder(dir / "plain"));
  EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"plain"});
}

// Root ignores permission bits, so the probe runs as an unprivileged user in
// a child process: the answer it gives there is the one a user would get.
[[maybe_unused]] bool ProbeAsNobody(const std::string& folder) {
  const int code = testing_support::RunInChild([&] {
    if (!testing_support::BecomeNobody()) {
      return 3;
    }
    return CanWriteToFolder(folder) ? 0 : 1;
  });
  EXPECT_TRUE(code == 0 || code == 1 || code == 3) << "the probe ended with " << code;
  EXPECT_NE(code, 3) << "could not drop privileges";
  return code == 0;
}

TEST(CanWriteToFolderTest, FolderWithoutWriteAccess) {
  LOMRE_SKIP_ON_WINDOWS("another user");
#ifndef _WIN32
  TempDir dir;
  const std::string locked = dir / "readonly";
  ASSERT_EQ(testing_support::MakeFolder(locked, 0555), 0);
  if (testing_support::RunningAsRoot()) {
    EXPECT_FALSE(ProbeAsNobody(locked));
    const std::string open = dir / "open";
    ASSERT_EQ(testing_support::MakeFolder(open, 0777), 0);
    chmod(open.c_str(), 0777);
    EXPECT_TRUE(ProbeAsNobody(open));
    EXPECT_TRUE(ListFolder(open).empty());
  } else {
    EXPECT_FALSE(CanWriteToFolder(locked));
  }
  EXPECT_TRUE(ListFolder(locked).empty());
#endif
}

TEST(IsFileLockedTest, NotLocked) {
  TempDir dir;
  EXPECT_FALSE(IsFileLocked(dir / "missing"));
  EXPECT_FALSE(IsFileLocked(dir.path()));
  EXPECT_FALSE(IsFileLocked(""));
  const std::string file = dir / "plain.txt";
  WriteFile(file, "content");
  struct stat before {};
  ASSERT_EQ(stat(file.c_str(), &before), 0);
  EXPECT_FALSE(IsFileLocked(file));
  EXPECT_EQ(ReadFile(file), "content");
  struct stat after {};
  ASSERT_EQ(stat(file.c_str(), &after), 0);
#ifdef _WIN32
  EXPECT_EQ(before.st_mtime, after.st_mtime);
#else
  EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
#endif
  // What the probe took is released: a second probe agrees.
  EXPECT_FALSE(IsFileLocked(file));
}

TEST(IsFileLockedTest, ReadOnlyFileCountsAsLockedEvenForRoot) {
  TempDir dir;
  const std::string file = dir / "readonly.txt";
  WriteFile(file, "content");
  ASSERT_EQ(chmod(file.c_str(), 0444), 0);
  EXPECT_TRUE(IsFileLocked(file));
}

#ifndef _WIN32
// Another process holds the file locked until told to let go.
class LockHolder {
 public:
  LockHolder(const std::string& path, bool recordLock) {
    int ready[2];
    int release[2];
    EXPECT_EQ(pipe(ready), 0);
    EXPECT_EQ(pipe(release), 0);
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(release[1]);
      int fd = open(path.c_str(), O_RDWR);
      bool locked = false;
      if (recordLock) {
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        locked = fcntl(fd, F_SETLK, &lock) == 0;
      } else {
        locked = flock(fd, LOCK_EX) == 0;
      }
      char c = locked ? 'y' : 'n';
      (void)!write(ready[1], &c, 1);
      (void)!read(release[0], &c, 1);
      _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    char c = 0;
    EXPECT_EQ(read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 'y');
    close(ready[0]);
    release_ = release[1];
  }
  ~LockHolder() { Release(); }
  void Release() {
    if (release_ >= 0) {
      close(release_);
      release_ = -1;
      int status = 0;
      waitpid(pid_, &status, 0);
    }
  }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
};
#endif

TEST(IsFileLockedTest, FileLockedByAnotherProcess) {
  LOMRE_SKIP_ON_WINDOWS(
      "fork, flock and fcntl locks (the share-mode locks of Windows have their own cases)");
#ifndef _WIN32
  for (bool recordLock : {false, true}) {
    TempDir dir;
    const std::string file = dir / "held.txt";
    WriteFile(file, "content");
    LockHolder holder(file, recordLock);
    EXPECT_TRUE(IsFileLocked(file)) << (recordLock ? "record lock" : "flock");
    holder.Release();
    EXPECT_FALSE(IsFileLocked(file)) << (recordLock ? "record lock" : "flock");
  }
#endif
}

}  // namespace
