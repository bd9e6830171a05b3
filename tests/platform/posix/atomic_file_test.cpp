// The file written under a temporary name and renamed over its target,
// against what POSIX systems have besides: mode bits and the umask,
// symbolic links, and another user.
#include "platform/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace {

using testing_support::ListFolder;
using testing_support::ReadFile;
using testing_support::RunInChild;
using testing_support::TempDir;
using testing_support::WriteFile;

unsigned ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// A replaced file keeps who may read it; a private file stays private; a
// new file gets the mode new files get.
TEST(AtomicFileTest, ModeOfTheFinishedFile) {
  const mode_t mask = ::umask(022);
  ::umask(mask);
  struct Case {
    const char* name;
    int existingMode;  // -1: no file there
    platform::AtomicFile::Visibility visibility;
    unsigned expected;
  };
  const Case cases[] = {
      {"replaced", 0640, platform::AtomicFile::Visibility::Default, 0640},
      {"new", -1, platform::AtomicFile::Visibility::Default, 0666 & ~mask},
      {"private", 0644, platform::AtomicFile::Visibility::OwnerOnly, 0600},
  };
  TempDir dir;
  for (const auto& c : cases) {
    const std::string target = dir / c.name;
    if (c.existingMode >= 0) {
      WriteFile(target, "old");
      ASSERT_EQ(::chmod(target.c_str(), static_cast<mode_t>(c.existingMode)), 0);
    }
    platform::AtomicFile file(target, c.visibility);
    ASSERT_EQ(file.Stream().Write("new", 3), 3u);
    file.Commit(true);
    EXPECT_EQ(ReadFile(target), "new") << c.name;
    EXPECT_EQ(ModeOf(target), c.expected) << c.name;
  }
  EXPECT_EQ(ListFolder(dir.path()), (std::vector<std::string>{"new", "private", "replaced"}));
}

TEST(AtomicFileTest, CommitReplacesALinkWithoutFollowingIt) {
  TempDir dir;
  TempDir elsewhere;
  WriteFile(elsewhere / "victim", "keep me");
  ASSERT_EQ(symlink((elsewhere / "victim").c_str(), (dir / "target").c_str()), 0);
  {
    platform::AtomicFile file(dir / "target", platform::AtomicFile::Visibility::Default);
    ASSERT_EQ(file.Stream().Write("fresh", 5), 5u);
    file.Commit(false);
  }
  EXPECT_EQ(ReadFile(elsewhere / "victim"), "keep me");
  EXPECT_EQ(ReadFile(dir / "target"), "fresh");
  struct stat st {};
  lstat((dir / "target").c_str(), &st);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"target"});
}

// A folder that takes new files but may not be read, like a drop box,
// still takes a file written this way.
TEST(AtomicFileTest, FolderThatMayNotBeReadStillTakesTheFile) {
  if (!testing_support::RunningAsRoot()) {
    GTEST_SKIP() << "needs root to drop to an unprivileged user";
  }
  TempDir dir;
  const std::string dropBox = dir / "drop";
  ASSERT_EQ(testing_support::MakeFolder(dropBox, 0733), 0);
  ASSERT_EQ(::chmod(dropBox.c_str(), 0733), 0);
  const int code = RunInChild([&] {
    if (!testing_support::BecomeNobody()) {
      return 3;
    }
    platform::AtomicFile file(dropBox + "/letter", platform::AtomicFile::Visibility::OwnerOnly);
    if (file.Stream().Write("hello", 5) != 5) {
      return 1;
    }
    file.Commit(true);
    return 0;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ReadFile(dropBox + "/letter"), "hello");
  EXPECT_EQ(ListFolder(dropBox), std::vector<std::string>{"letter"});
}

}  // namespace
