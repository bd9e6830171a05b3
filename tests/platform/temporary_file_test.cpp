// Temporary files under fresh names in an open folder, and the file that is
// written under one and renamed over its target when complete.
#include "platform/temporary_file.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <regex>
#include <string>
#include <system_error>

#include "folder_snapshot.h"
#include "platform/atomic_file.h"
#include "platform_skips.h"
#include "test_support.h"

namespace {

using testing_support::ListFolder;
using testing_support::ReadFile;
using testing_support::RunInChild;
using testing_support::SnapshotOf;
using testing_support::TempDir;
using testing_support::WriteFile;

#ifndef _WIN32
unsigned ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}
#endif

TEST(TemporaryFileTest, FreshOwnerOnlyFileUnderATemporaryName) {
  TempDir dir;
  WriteFile(dir / "kept.txt", "kept");
  platform::OpenFolder folder(dir.path());
  platform::TemporaryFile first;
  platform::TemporaryFile second;
  ASSERT_FALSE(platform::CreateTemporaryFile(folder, first));
  ASSERT_FALSE(platform::CreateTemporaryFile(folder, second));
  EXPECT_TRUE(std::regex_match(first.name, std::regex(R"(\.~lomre[0-9a-f]{16}\.tmp)")))
      << first.name;
  EXPECT_NE(first.name, second.name);
  EXPECT_TRUE(first.onInterrupt);
#ifndef _WIN32
  EXPECT_EQ(ModeOf(dir / first.name), 0600u);  // Windows files have no mode bits
#endif
  EXPECT_EQ(first.file.Write("abc", 3), 3u);
  first.file.Close();
  EXPECT_EQ(ReadFile(dir / first.name), "abc");
  EXPECT_EQ(ListFolder(dir.path()).size(), 3u);
}

// The extraction tells "no descriptor left" from any other failure: the
// routine returns EMFILE as it is and leaves nothing behind.
TEST(TemporaryFileTest, NoDescriptorLeftIsReturnedAsItIs) {
  LOMRE_SKIP_ON_WINDOWS("fork and a descriptor limit (setrlimit)");
#ifndef _WIN32
  TempDir dir;
  const auto before = SnapshotOf(dir.path());
  const int code = RunInChild([&] {
    platform::OpenFolder folder(dir.path());
    // The sanitizers check a call on an error category by reading memory
    // through a pipe, once for each kind: done here, while there are
    // descriptors for it.
    if (std::error_code() == std::errc::file_exists) {
      return 4;
    }
    // The lowest free descriptor is the next one to be used: no more left.
    const int next = ::dup(0);
    ::close(next);
    rlimit limit{};
    limit.rlim_cur = static_cast<rlim_t>(next);
    limit.rlim_max = static_cast<rlim_t>(next) + 64;
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
      return 2;
    }
    platform::TemporaryFile temporary;
    const std::error_code error = platform::CreateTemporaryFile(folder, temporary);
    return error == std::errc::too_many_files_open && !temporary.file.IsOpen() ? 0 : 1;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(SnapshotOf(dir.path()), before);
#endif
}

// A failure other than a taken name is not tried again under other names.
TEST(TemporaryFileTest, FolderWithoutWriteAccessFailsAtOnce) {
  LOMRE_SKIP_ON_WINDOWS("another user");
#ifndef _WIN32
  if (!testing_support::RunningAsRoot()) {
    GTEST_SKIP() << "needs root to drop to an unprivileged user";
  }
  TempDir dir;
  const std::string locked = dir / "locked";
  ASSERT_EQ(testing_support::MakeFolder(locked, 0755), 0);
  const int code = RunInChild([&] {
    if (!testing_support::BecomeNobody()) {
      return 3;
    }
    platform::OpenFolder folder(locked);
    platform::TemporaryFile temporary;
    return platform::CreateTemporaryFile(folder, temporary) == std::errc::permission_denied ? 0 : 1;
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(ListFolder(locked).empty());
#endif
}

TEST(TemporaryFileTest, InterruptRemovesTheFile) {
  LOMRE_SKIP_ON_WINDOWS("fork and signals");
#ifndef _WIN32
  TempDir dir;
  WriteFile(dir / "kept.txt", "kept");
  const int status = RunInChild([&] {
    platform::InstallInterruptCleanup();
    platform::OpenFolder folder(dir.path());
    platform::TemporaryFile temporary;
    if (platform::CreateTemporaryFile(folder, temporary) || temporary.file.Write("part", 4) != 4) {
      return 1;
    }
    ::kill(::getpid(), SIGTERM);
    for (;;) {
      ::pause();
    }
    return 0;
  });
  EXPECT_EQ(status, -SIGTERM);
  EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"kept.txt"});
#endif
}

// A replaced file keeps who may read it; a private file stays private; a
// new file gets the mode new files get.
TEST(AtomicFileTest, ModeOfTheFinishedFile) {
  LOMRE_SKIP_ON_WINDOWS("mode bits and umask");
#ifndef _WIN32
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
#endif
}

TEST(AtomicFileTest, CommitReplacesALinkWithoutFollowingIt) {
  LOMRE_SKIP_ON_WINDOWS("symbolic links made by the test");
#ifndef _WIN32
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
#endif
}

TEST(AtomicFileTest, WithoutACommitNothingChanges) {
  TempDir dir;
  WriteFile(dir / "target", "old");
  const auto before = SnapshotOf(dir.path());
  {
    platform::AtomicFile file(dir / "target", platform::AtomicFile::Visibility::Default);
    ASSERT_EQ(file.Stream().Write("new", 3), 3u);
  }
  EXPECT_EQ(SnapshotOf(dir.path()), before);
}

// A folder that takes new files but may not be read, like a drop box,
// still takes a file written this way.
TEST(AtomicFileTest, FolderThatMayNotBeReadStillTakesTheFile) {
  LOMRE_SKIP_ON_WINDOWS("another user");
#ifndef _WIN32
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
#endif
}

}  // namespace
