// Temporary files against what POSIX systems have besides: a descriptor
// limit, another user, and signals.
#include "platform/temporary_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>
#include <system_error>
#include <vector>

#include "folder_snapshot.h"
#include "test_support.h"

namespace {

using testing_support::ListFolder;
using testing_support::RunInChild;
using testing_support::SnapshotOf;
using testing_support::TempDir;
using testing_support::WriteFile;

// The extraction tells "no descriptor left" from any other failure: the
// routine returns EMFILE as it is and leaves nothing behind.
TEST(TemporaryFileTest, NoDescriptorLeftIsReturnedAsItIs) {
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
}

// A failure other than a taken name is not tried again under other names.
TEST(TemporaryFileTest, FolderWithoutWriteAccessFailsAtOnce) {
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
}

TEST(TemporaryFileTest, InterruptRemovesTheFile) {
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
}

}  // namespace
