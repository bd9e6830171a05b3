// Files opened, read, written and probed through Windows' own calls.
#include "platform/file_handle.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "folder_snapshot.h"
#include "platform/file_lock.h"
#include "platform/file_system.h"
#include "platform/open_file_info.h"
#include "platform/win32/system_error.h"
#include "platform/win32/wide_text.h"
#include "test_support.h"

using platform::File;
using testing_support::ReadFile;
using testing_support::SnapshotOf;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

TEST(FileHandleWin32Test, ReadWriteSeekSizeAndTimes) {
  TempDir dir;
  {
    File file(dir / "f", File::Mode::CreateExclusive);
    EXPECT_EQ(file.Write("0123456789", 10), 10u);
    EXPECT_EQ(file.Size(), 10u);
    // From position 4 only 6 of the 10 bytes remain, so ReadFull, asked for 16, returns 6: the end
    // of the file gives a short count and no error. The position is then 4 + 6 = 10. The zeroed
    // buffer supplies the terminator that the string comparison needs.
    file.Seek(4);
    char buffer[16] = {};
    EXPECT_EQ(file.ReadFull(buffer, sizeof buffer), 6u);
    EXPECT_STREQ(buffer, "456789");
    EXPECT_EQ(file.Position(), 10u);
    // Set after the last write, since a later write would move the time again. The checks after
    // the scope show that Sync and Close leave it alone.
    EXPECT_TRUE(file.SetLastWriteSeconds(1600000000));
    const auto info = platform::DescribeOpenFile(file);
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->regular);
    EXPECT_EQ(info->size, 10u);
    EXPECT_EQ(info->lastWrite, 1600000000);
    // The archive attribute, which Windows gives a newly created file.
    EXPECT_EQ(info->attributes, 0x20u);
    file.Sync();
    file.Close();
    EXPECT_FALSE(file.IsOpen());
  }
  EXPECT_EQ(ReadFile(dir / "f"), "0123456789");
  const auto when = platform::LastWriteTime(dir / "f");
  ASSERT_TRUE(when);
  EXPECT_EQ(when->seconds, 1600000000);
  EXPECT_EQ(when->nanoseconds, 0);
  EXPECT_EQ(platform::FileSize(dir / "f"), 10u);

  // A file opened for reading keeps no writer out, as on a POSIX system.
  File reader(dir / "f", File::Mode::Read);
  File writer(dir / "f", File::Mode::ReadWrite);
  EXPECT_EQ(writer.Write("ab", 2), 2u);
  char buffer[4] = {};
  // The reader sees the new bytes although the writer has neither synced nor closed, so Write must
  // not hold them back in a buffer of its own.
  EXPECT_EQ(reader.ReadFull(buffer, 2), 2u);
  EXPECT_EQ(std::string(buffer, 2), "ab");
  EXPECT_THROW(reader.Write("x", 1), platform::EFileError);
}

TEST(FileHandleWin32Test, OpeningFailsWithTheReason) {
  TempDir dir;
  WriteFile(dir / "taken", "old");
  platform::CreateDirectories(dir / "folder");
  // Compared again at the end: a failed open may neither create "missing" nor touch the content of
  // "taken".
  const auto before = SnapshotOf(dir.path());
  struct Case {
    std::string path;
    File::Mode mode;
    std::errc reason;
  };
  // A folder must be reported as such, though CreateFileW itself answers a plain open of one with
  // "access denied". A missing parent folder gives the same reason as a missing file.
  const Case cases[] = {
      {dir / "taken", File::Mode::CreateExclusive, std::errc::file_exists},
      {dir / "missing", File::Mode::Read, std::errc::no_such_file_or_directory},
      {dir / "missing", File::Mode::ReadWrite, std::errc::no_such_file_or_directory},
      {dir / "folder", File::Mode::Read, std::errc::is_a_directory},
      {dir / "folder", File::Mode::ReadWithoutWaiting, std::errc::is_a_directory},
      {dir / "no\\such\\folder", File::Mode::CreateExclusive, std::errc::no_such_file_or_directory},
  };
  for (const auto& c : cases) {
    File out;
    // TryOpen hands back the reason and leaves `out` closed; the constructor reports a failure by
    // throwing EFileError instead.
    EXPECT_EQ(File::TryOpen(c.path, c.mode, out), c.reason) << c.path;
    EXPECT_FALSE(out.IsOpen()) << c.path;
  }
  EXPECT_THROW(File(dir / "missing", File::Mode::Read), platform::EFileError);
  EXPECT_EQ(SnapshotOf(dir.path()), before);
}

TEST(FileHandleWin32Test, TheUnnamedFileIsGoneWhenClosed) {
  TempDir dir;
  {
    // In this mode the path is the folder to create the file in, not a file name. Nothing here
    // deletes the file: the end of the scope closes both handles, and the folder must then be
    // empty.
    File file(dir.path(), File::Mode::UnnamedInFolder);
    EXPECT_EQ(file.Write("spooled", 7), 7u);
    file.Seek(0);
    char buffer[8] = {};
    EXPECT_EQ(file.ReadFull(buffer, sizeof buffer), 7u);
    EXPECT_STREQ(buffer, "spooled");
    // A second one at the same time takes another name.
    File other(dir.path(), File::Mode::UnnamedInFolder);
    EXPECT_TRUE(other.IsOpen());
  }
  EXPECT_TRUE(SnapshotOf(dir.path()).empty());
  File out;
  EXPECT_EQ(File::TryOpen(dir / "missing", File::Mode::UnnamedInFolder, out),
            std::errc::no_such_file_or_directory);
}

// Anyone holding the file open (here the test itself, with no sharing or
// with every kind of sharing) keeps the probe from opening it alone; the
// probe changes nothing and leaves the file free again.
TEST(FileHandleWin32Test, AHeldFileCannotBeOpenedExclusively) {
  TempDir dir;
  const std::string path = dir / "held";
  WriteFile(path, "content");
  EXPECT_TRUE(platform::CanOpenExclusively(path));
  // The two extremes of sharing. With 0 any second open is refused; with all three flags an
  // ordinary open would succeed, so the probe detects the holder only if it asks for no sharing
  // itself.
  for (const DWORD share :
       {DWORD{0}, DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE}}) {
    // Both snapshots are taken while nothing holds the file, as the share mode 0 would refuse
    // anyone else who opens it to read.
    const auto before = SnapshotOf(dir.path());
    HANDLE held = ::CreateFileW(platform::Widen(path).c_str(), GENERIC_READ, share, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(platform::CanOpenExclusively(path)) << "share mode " << share;
    ::CloseHandle(held);
    EXPECT_EQ(SnapshotOf(dir.path()), before);
  }
  EXPECT_TRUE(platform::CanOpenExclusively(path));
  // A missing file also gives false, so false alone does not prove that someone holds the file.
  EXPECT_FALSE(platform::CanOpenExclusively(dir / "missing"));
  EXPECT_EQ(ReadFile(path), "content");
}

// Windows' full-disk errors are what a short write stops at.
TEST(FileHandleWin32Test, FullDiskErrorsMeanNoRoom) {
  // Each code goes through Win32Error to IsNoRoom. A file grown too large counts as no room, like
  // a full disk; a denied access or a general write fault does not, and must stay an ordinary
  // error.
  const struct {
    DWORD error;
    bool noRoom;
  } cases[] = {
      {ERROR_DISK_FULL, true},      {ERROR_HANDLE_DISK_FULL, true}, {ERROR_FILE_TOO_LARGE, true},
      {ERROR_ACCESS_DENIED, false}, {ERROR_WRITE_FAULT, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::IsNoRoom(platform::Win32Error(c.error)), c.noRoom) << c.error;
  }
}

}  // namespace
