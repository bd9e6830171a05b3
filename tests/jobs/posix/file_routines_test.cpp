// The write-access and lock probes against what POSIX systems have besides:
// symbolic links, another user, and locks held by another process (flock
// and fcntl record locks).
#include "jobs/file_routines.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "test_support.h"

using jobs::CanWriteToFolder;
using jobs::IsFileLocked;
using testing_support::ListFolder;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

TEST(CanWriteToFolderTest, LinkNamedLikeTheProbeIsNotFollowed) {
  TempDir dir;
  TempDir elsewhere;
  ASSERT_EQ(symlink((elsewhere / "victim").c_str(), (dir / "asdf.asdf").c_str()), 0);
  EXPECT_TRUE(CanWriteToFolder(dir.path()));
  EXPECT_TRUE(ListFolder(elsewhere.path()).empty());
}

// Root ignores permission bits, so the probe runs as an unprivileged user in
// a child process: the answer it gives there is the one a user would get.
bool ProbeAsNobody(const std::string& folder) {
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
}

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

TEST(IsFileLockedTest, FileLockedByAnotherProcess) {
  for (bool recordLock : {false, true}) {
    TempDir dir;
    const std::string file = dir / "held.txt";
    WriteFile(file, "content");
    LockHolder holder(file, recordLock);
    EXPECT_TRUE(IsFileLocked(file)) << (recordLock ? "record lock" : "flock");
    holder.Release();
    EXPECT_FALSE(IsFileLocked(file)) << (recordLock ? "record lock" : "flock");
  }
}

}  // namespace
