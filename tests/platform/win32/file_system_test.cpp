// Paths, attributes, times and folders as Windows has them.
#include "platform/file_system.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "folder_snapshot.h"
#include "platform/file_handle.h"
#include "platform/open_file_info.h"
#include "platform/win32/wide_text.h"
#include "platform_skips.h"
#include "test_support.h"

using testing_support::ReadFile;
using testing_support::SnapshotOf;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// Asks Windows directly, so that the checks do not rest on the platform functions under test. A
// missing path gives INVALID_FILE_ATTRIBUTES, in which every bit is set.
DWORD Attributes(const std::string& path) {
  return ::GetFileAttributesW(platform::Widen(path).c_str());
}

// The folder part keeps its last separator just as it was spelled, so folder and name put together
// give the path again. "C:c.txt" splits after the colon with no backslash added: it is relative to
// the current folder of drive C, whereas "C:\c.txt" lies in the root.
TEST(FileSystemWin32Test, PathsSplitAtBothSeparators) {
  EXPECT_EQ(platform::kPathSeparator, '\\');
  struct Case {
    const char* path;
    const char* folder;
    const char* name;
  };
  const Case cases[] = {
      {"C:\\a\\b\\c.txt", "C:\\a\\b\\", "c.txt"},
      {"C:/a/b/c.txt", "C:/a/b/", "c.txt"},
      {"C:\\a/b\\c.txt", "C:\\a/b\\", "c.txt"},
      {"C:\\a\\b/c.txt", "C:\\a\\b/", "c.txt"},
      {"C:\\c.txt", "C:\\", "c.txt"},
      {"C:c.txt", "C:", "c.txt"},
      {"\\\\server\\share\\c.txt", "\\\\server\\share\\", "c.txt"},
      {"c.txt", "", "c.txt"},
      {"a\\b\\", "a\\b\\", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::FolderPart(c.path), c.folder) << c.path;
    EXPECT_EQ(platform::FileNamePart(c.path), c.name) << c.path;
  }
}

// JoinPath adds a separator only where one is needed, and is not the same as WithTrailingSeparator
// plus the name: "C:" joins to "C:f" but gets the trailing form "C:\". WithoutTrailingSeparator
// drops a whole run of separators but stops at a root, so "C:\a\\" becomes "C:\a" while "C:\\"
// becomes "C:\". The root of a share keeps its separator too, and a folder below it does not.
TEST(FileSystemWin32Test, JoiningKeepsRootsWhole) {
  struct Case {
    const char* folder;
    const char* joined;   // with the name "f"
    const char* with;     // WithTrailingSeparator
    const char* without;  // WithoutTrailingSeparator
  };
  const Case cases[] = {
      {"C:\\a", "C:\\a\\f", "C:\\a\\", "C:\\a"},
      {"C:\\a\\", "C:\\a\\f", "C:\\a\\", "C:\\a"},
      {"C:\\a/", "C:\\a/f", "C:\\a/", "C:\\a"},
      {"C:\\a\\\\", "C:\\a\\\\f", "C:\\a\\\\", "C:\\a"},
      {"C:\\", "C:\\f", "C:\\", "C:\\"},
      {"C:/", "C:/f", "C:/", "C:/"},
      {"C:\\\\", "C:\\\\f", "C:\\\\", "C:\\"},
      {"C:", "C:f", "C:\\", "C:"},
      {"\\\\server\\share\\", "\\\\server\\share\\f", "\\\\server\\share\\", "\\\\server\\share\\"},
      {"\\\\server\\share", "\\\\server\\share\\f", "\\\\server\\share\\", "\\\\server\\share"},
      {"\\\\server\\share\\dir\\", "\\\\server\\share\\dir\\f", "\\\\server\\share\\dir\\",
       "\\\\server\\share\\dir"},
      {"\\", "\\f", "\\", "\\"},
      {".", ".\\f", ".\\", "."},
      {"", "f", "\\", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::JoinPath(c.folder, "f"), c.joined) << "'" << c.folder << "'";
    EXPECT_EQ(platform::WithTrailingSeparator(c.folder), c.with) << "'" << c.folder << "'";
    EXPECT_EQ(platform::WithoutTrailingSeparator(c.folder), c.without) << "'" << c.folder << "'";
  }
}

TEST(FileSystemWin32Test, WhatCountsAsAFile) {
  TempDir dir;
  WriteFile(dir / "file", "x");
  ASSERT_TRUE(platform::CreateDirectories(dir / "folder"));
  struct Case {
    std::string path;
    // The answers expected from FileExists, DirectoryExists and PathExists, in that order.
    bool file, folder, anything;
  };
  const Case cases[] = {
      {dir / "file", true, false, true},   {dir.path() + "/file", true, false, true},
      {dir / "folder", false, true, true}, {dir / "missing", false, false, false},
      {"NUL", false, false, true},  // a device: no file, no folder
      {"", false, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::FileExists(c.path), c.file) << c.path;
    EXPECT_EQ(platform::DirectoryExists(c.path), c.folder) << c.path;
    if (c.path != "NUL") {
      EXPECT_EQ(platform::PathExists(c.path), c.anything) << c.path;
    }
  }
}

TEST(FileSystemWin32Test, TheReadOnlyAttributeIsReadAndApplied) {
  TempDir dir;
  const std::string file = dir / "f";
  WriteFile(file, "x");
  // Reads the attributes through an open handle, as a second route beside the path. The temporary
  // File lives until the end of the return statement, so no handle stays open to disturb the steps
  // that follow.
  const auto openAttributes = [](const std::string& path) {
    return platform::DescribeOpenFile(platform::File(path, platform::File::Mode::Read))->attributes;
  };
  EXPECT_FALSE(platform::IsReadOnly(file));
  EXPECT_EQ(openAttributes(file), 0x20u);

  // 0x20 leaves the file as it is; 0x21 sets the read-only attribute.
  const DWORD before = Attributes(file);
  EXPECT_TRUE(platform::ApplyAttributes(file, 0x20));
  EXPECT_EQ(Attributes(file), before);
  EXPECT_TRUE(platform::ApplyAttributes(file, 0x21));
  EXPECT_NE(Attributes(file) & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_TRUE(platform::IsReadOnly(file));
  // 0x21 is the archive bit 0x20 with the read-only bit 0x01 added; the handle must report both.
  EXPECT_EQ(openAttributes(file), 0x21u);
  EXPECT_EQ(ReadFile(file), "x");
  if (!testing_support::RunningUnderWine()) {
    // Wine keeps the attribute in the Unix mode bits, which root (as the
    // tests run in CI) does not heed.
    platform::File out;
    EXPECT_EQ(platform::File::TryOpen(file, platform::File::Mode::ReadWrite, out),
              std::errc::permission_denied);
  }

  // Neither a folder nor a missing file takes the attribute.
  ASSERT_TRUE(platform::CreateDirectories(dir / "folder"));
  // A refused call must also leave no trace: the folder's read-only bit stays clear, and the
  // missing file is not created.
  EXPECT_FALSE(platform::ApplyAttributes(dir / "folder", 0x21));
  EXPECT_EQ(Attributes(dir / "folder") & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_FALSE(platform::ApplyAttributes(dir / "missing", 0x21));
  EXPECT_FALSE(platform::PathExists(dir / "missing"));
}

TEST(FileSystemWin32Test, RemoveFileTakesReadOnlyFilesButNoFolder) {
  TempDir dir;
  WriteFile(dir / "plain", "x");
  WriteFile(dir / "locked", "y");
  // Windows refuses to delete a file while it is read-only, so RemoveFile succeeds on this one
  // only if it deals with the attribute itself.
  ASSERT_TRUE(platform::ApplyAttributes(dir / "locked", 0x21));
  ASSERT_TRUE(platform::CreateDirectories(dir / "folder"));
  EXPECT_TRUE(platform::RemoveFile(dir / "plain"));
  EXPECT_TRUE(platform::RemoveFile(dir / "locked"));
  EXPECT_FALSE(platform::PathExists(dir / "plain"));
  EXPECT_FALSE(platform::PathExists(dir / "locked"));

  // Taken once the two files are gone, so it holds just the folder. The three refused removals
  // below must leave it unchanged.
  const auto before = SnapshotOf(dir.path());
  EXPECT_FALSE(platform::RemoveFile(dir / "folder"));
  EXPECT_FALSE(platform::RemoveFile(dir / "missing"));
  EXPECT_FALSE(platform::RemoveFile(""));
  EXPECT_EQ(SnapshotOf(dir.path()), before);
  // Folders have a removal call of their own; RemoveFile above returned false for this same
  // folder.
  EXPECT_TRUE(platform::RemoveEmptyFolder(dir / "folder"));
  EXPECT_FALSE(platform::DirectoryExists(dir / "folder"));
}

TEST(FileSystemWin32Test, TimesAndFolders) {
  TempDir dir;
  const std::string file = dir / "f";
  WriteFile(file, "x");
  // 2023-11-14 22:13:20.1234567 UTC in 100 ns since 1601.
  const ULONGLONG ticks = 133444736001234567ull;
  // FILETIME holds the 64-bit count as two 32-bit halves, the low one first.
  FILETIME time{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
  // The right to write attributes is all that SetFileTime needs. The handle shares nothing, so it
  // has to be closed before the file is looked at by other means.
  HANDLE handle = ::CreateFileW(platform::Widen(file).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  // The two null pointers leave the creation and last access times as they are; only the last
  // write time is set.
  ASSERT_TRUE(::SetFileTime(handle, nullptr, nullptr, &time));
  ::CloseHandle(handle);
  const auto when = platform::LastWriteTime(file);
  ASSERT_TRUE(when);
  // 1970 begins 116444736000000000 ticks after 1601. Taking that from `ticks` leaves
  // 17000000001234567, which is 1700000000 whole seconds and 1234567 ticks of 100 ns, or 123456700
  // ns.
  EXPECT_EQ(when->seconds, 1700000000);
  EXPECT_EQ(when->nanoseconds, 123456700);
  EXPECT_EQ(platform::LastWriteTime(dir / "missing"), std::nullopt);

  // Creates the missing parents as well and takes both separators in one path.
  EXPECT_TRUE(platform::CreateDirectories(dir / "a\\b/c"));
  EXPECT_TRUE(platform::DirectoryExists(dir / "a\\b\\c"));
  // "f" is a file, so no folder can be made beneath it.
  EXPECT_FALSE(platform::CreateDirectories(dir / "f\\sub"));
  EXPECT_FALSE(platform::CreateDirectories(""));

  wchar_t current[MAX_PATH] = {};
  const DWORD length = ::GetCurrentDirectoryW(MAX_PATH, current);
  ASSERT_GT(length, 0u);
  // On success the length leaves out the terminator, so it is the exact size of the text.
  // CurrentFolder gives no trailing separator unless the folder is a root, where
  // WithoutTrailingSeparator keeps it.
  EXPECT_EQ(platform::CurrentFolder(),
            platform::WithoutTrailingSeparator(platform::Narrow(std::wstring(current, length))));
}

}  // namespace
