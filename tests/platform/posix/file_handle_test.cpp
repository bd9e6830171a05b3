// Files opened by the platform layer against what POSIX systems have
// besides: mode bits, symbolic links, FIFOs, and a file size limit.
#include "platform/file_handle.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/file_system.h"
#include "platform/open_file_info.h"
#include "test_support.h"

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

TEST(FileHandleTest, ExclusiveCreationIsOwnerOnlyAndNeverReusesAPath) {
  TempDir dir;
  {
    platform::File file(dir / "new", platform::File::Mode::CreateExclusive);
    EXPECT_EQ(file.Write("abc", 3), 3u);
    file.Close();
  }
  struct stat st {};
  stat((dir / "new").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(ReadFile(dir / "new"), "abc");

  platform::File again;
  EXPECT_EQ(platform::File::TryOpen(dir / "new", platform::File::Mode::CreateExclusive, again),
            std::errc::file_exists);
  ASSERT_EQ(symlink((dir / "elsewhere").c_str(), (dir / "link").c_str()), 0);
  EXPECT_EQ(platform::File::TryOpen(dir / "link", platform::File::Mode::CreateExclusive, again),
            std::errc::file_exists);
  EXPECT_FALSE(again.IsOpen());
  EXPECT_FALSE(platform::PathExists(dir / "elsewhere"));
  EXPECT_THROW(platform::File(dir / "missing", platform::File::Mode::Read), platform::EFileError);
  EXPECT_THROW(platform::File(dir.path(), platform::File::Mode::Read), platform::EFileError);
}

// A source is opened without waiting: a FIFO with no writer opens at once
// and shows as no regular file; once open, reads block as usual.
TEST(FileHandleTest, ReadWithoutWaitingNeverWaitsOnAFifo) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
  const int code = testing_support::RunInChild([&] {
    ::alarm(10);  // a wait on the FIFO ends the child by a signal
    platform::File fifo(dir / "fifo", platform::File::Mode::ReadWithoutWaiting);
    const auto info = platform::DescribeOpenFile(fifo);
    return info && !info->regular ? 0 : 1;
  });
  EXPECT_EQ(code, 0);

  WriteFile(dir / "f", "0123456789");
  platform::File file(dir / "f", platform::File::Mode::ReadWithoutWaiting);
  EXPECT_EQ(::fcntl(static_cast<int>(file.Handle()), F_GETFL) & O_NONBLOCK, 0);
  char buffer[16] = {};
  EXPECT_EQ(file.ReadFull(buffer, sizeof buffer), 10u);
  EXPECT_STREQ(buffer, "0123456789");
}

// A full disk shows as a short write, not as an error or a crash: the file
// size limit stands in for the full disk.
TEST(FileHandleTest, FullDeviceGivesAShortWrite) {
  TempDir dir;
  const int code = testing_support::RunInChild([&] {
    if (!testing_support::LimitFileSize(1000)) {
      return 2;
    }
    platform::File file(dir / "f", platform::File::Mode::CreateExclusive);
    std::string block(4096, 'x');
    return file.Write(block.data(), block.size()) == 1000 ? 0 : 1;
  });
  ASSERT_GE(code, 0) << "the child was killed";
  EXPECT_EQ(code, 0);
}

}  // namespace
