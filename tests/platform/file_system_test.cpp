// The file-system layer: what counts as a file, attributes, times, and the
// guarantees of exclusive creation.
#include "platform/file_system.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/file_handle.h"
#include "platform/open_file_info.h"
#include "platform_skips.h"
#include "test_support.h"

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

TEST(FileSystemTest, WhatCountsAsAFile) {
  LOMRE_SKIP_ON_WINDOWS("symbolic links made by the test");
#ifndef _WIN32
  TempDir dir;
  WriteFile(dir / "file", "x");
  ASSERT_EQ(testing_support::MakeFolder(dir / "folder", 0755), 0);
  ASSERT_EQ(symlink((dir / "file").c_str(), (dir / "link").c_str()), 0);
  ASSERT_EQ(symlink((dir / "gone").c_str(), (dir / "dangling").c_str()), 0);
  ASSERT_EQ(symlink((dir / "folder").c_str(), (dir / "folderlink").c_str()), 0);

  struct Case {
    std::string path;
    bool file, folder, anything;
  };
  const Case cases[] = {
      {dir / "file", true, false, true},
      {dir / "folder", false, true, true},
      {dir / "link", true, false, true},
      {dir / "dangling", false, false, true},
      {dir / "folderlink", false, true, true},
      {dir / "missing", false, false, false},
      {"", false, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::FileExists(c.path), c.file) << c.path;
    EXPECT_EQ(platform::DirectoryExists(c.path), c.folder) << c.path;
    EXPECT_EQ(platform::PathExists(c.path), c.anything) << c.path;
  }
#endif
}

TEST(FileSystemTest, PathParts) {
  EXPECT_EQ(platform::FileNamePart("/a/b/c.txt"), "c.txt");
  EXPECT_EQ(platform::FolderPart("/a/b/c.txt"), "/a/b/");
  EXPECT_EQ(platform::FileNamePart("c.txt"), "c.txt");
  EXPECT_EQ(platform::FolderPart("c.txt"), "");
  EXPECT_EQ(platform::FileNamePart("/a/b/"), "");
#ifdef _WIN32
  // "C:x.txt" names x.txt in drive C's current folder.
  EXPECT_EQ(platform::FileNamePart("C:x.txt"), "x.txt");
  EXPECT_EQ(platform::FolderPart("C:x.txt"), "C:");
#else
  // A colon is an ordinary character on Linux.
  EXPECT_EQ(platform::FileNamePart("C:x.txt"), "C:x.txt");
#endif
}

TEST(FileSystemTest, JoiningAndTrailingSeparators) {
  struct Case {
    const char* folder;
    const char* joined;   // with the name "f"
    const char* with;     // WithTrailingSeparator
    const char* without;  // WithoutTrailingSeparator
  };
#ifdef _WIN32
  // Windows takes '/' as a separator too, but adds its own '\\'.
  const Case cases[] = {
      {"/a/b", "/a/b\\f", "/a/b\\", "/a/b"},
      {"/a/b/", "/a/b/f", "/a/b/", "/a/b"},
      {"/a/b//", "/a/b//f", "/a/b//", "/a/b"},
      {"//", "//f", "//", "/"},
      {"/", "/f", "/", "/"},
      {".", ".\\f", ".\\", "."},
      {"", "f", "\\", ""},
  };
#else
  const Case cases[] = {
      {"/a/b", "/a/b/f", "/a/b/", "/a/b"},
      {"/a/b/", "/a/b/f", "/a/b/", "/a/b"},
      {"/a/b//", "/a/b//f", "/a/b//", "/a/b"},
      {"//", "//f", "//", "/"},
      {"/", "/f", "/", "/"},
      {".", "./f", "./", "."},
      {"", "f", "/", ""},
  };
#endif
  for (const auto& c : cases) {
    EXPECT_EQ(platform::JoinPath(c.folder, "f"), c.joined) << "'" << c.folder << "'";
    EXPECT_EQ(platform::WithTrailingSeparator(c.folder), c.with) << "'" << c.folder << "'";
    EXPECT_EQ(platform::WithoutTrailingSeparator(c.folder), c.without) << "'" << c.folder << "'";
  }
}

TEST(FileSystemTest, AttributesFollowTheOwnerWriteBit) {
  LOMRE_SKIP_ON_WINDOWS("mode bits");
#ifndef _WIN32
  TempDir dir;
  const std::string file = dir / "f";
  WriteFile(file, "x");
  // The attribute word of a file the writer has open.
  const auto attributes = [](const std::string& path) {
    return platform::DescribeOpenFile(platform::File(path, platform::File::Mode::Read))->attributes;
  };
  chmod(file.c_str(), 0644);
  EXPECT_FALSE(platform::IsReadOnly(file));
  EXPECT_EQ(attributes(file), 0x20u);
  chmod(file.c_str(), 0464);  // group may write, the owner may not
  EXPECT_TRUE(platform::IsReadOnly(file));
  EXPECT_EQ(attributes(file), 0x21u);
  EXPECT_EQ(platform::DescribeOpenFile(platform::File()), std::nullopt);

  const std::string other = dir / "g";
  WriteFile(other, "y");
  chmod(other.c_str(), 0666);
  EXPECT_TRUE(platform::ApplyAttributes(other, 0x20));
  struct stat st {};
  stat(other.c_str(), &st);
  EXPECT_EQ(st.st_mode & 07777, 0666u);
  EXPECT_TRUE(platform::ApplyAttributes(other, 0x21));
  stat(other.c_str(), &st);
  EXPECT_EQ(st.st_mode & 07777, 0444u);
#endif
}

TEST(FileSystemTest, LastWriteTimeRoundTrip) {
  TempDir dir;
  const std::string file = dir / "f";
  WriteFile(file, "x");
  ASSERT_TRUE(testing_support::SetLastWriteTime(file, 1700000000));
  EXPECT_EQ(platform::LastWriteTime(file)->seconds, 1700000000);
  EXPECT_EQ(platform::LastWriteTime(dir / "missing"), std::nullopt);
}

TEST(FileSystemTest, RemoveFileNeverRemovesAFolder) {
  LOMRE_SKIP_ON_WINDOWS("symbolic links made by the test");
#ifndef _WIN32
  TempDir dir;
  ASSERT_EQ(testing_support::MakeFolder(dir / "folder", 0755), 0);
  EXPECT_FALSE(platform::RemoveFile(dir / "folder"));
  EXPECT_TRUE(platform::DirectoryExists(dir / "folder"));
  ASSERT_EQ(symlink((dir / "folder").c_str(), (dir / "link").c_str()), 0);
  EXPECT_TRUE(platform::RemoveFile(dir / "link"));
  EXPECT_TRUE(platform::DirectoryExists(dir / "folder"));
#endif
}

TEST(FileSystemTest, CreateDirectoriesMakesParents) {
  TempDir dir;
  EXPECT_TRUE(platform::CreateDirectories(dir / "a/b/c"));
  EXPECT_TRUE(platform::DirectoryExists(dir / "a/b/c"));
  WriteFile(dir / "plain", "x");
  EXPECT_FALSE(platform::CreateDirectories(dir / "plain/sub"));
  EXPECT_FALSE(platform::CreateDirectories(""));
}

TEST(FileSystemTest, SetCurrentFolderMovesTheProcessAndRefusesWhatIsNoFolder) {
  TempDir dir;
  ASSERT_TRUE(platform::CreateDirectories(dir / "inne"));
  WriteFile(dir / "plain", "x");
  const std::string before = platform::CurrentFolder();
  ASSERT_TRUE(platform::SetCurrentFolder(dir / "inne"));
  const std::string inside = platform::CurrentFolder();
  // A relative name now means a name in that folder.
  WriteFile("her.txt", "her");
  EXPECT_EQ(ReadFile(dir / "inne/her.txt"), "her");
  EXPECT_FALSE(platform::SetCurrentFolder(dir / "plain"));
  EXPECT_FALSE(platform::SetCurrentFolder(dir / "borte"));
  EXPECT_FALSE(platform::SetCurrentFolder(""));
  EXPECT_EQ(platform::CurrentFolder(), inside) << "a refused change moved the process";
  ASSERT_TRUE(platform::SetCurrentFolder(before));
  EXPECT_EQ(platform::CurrentFolder(), before);
}

TEST(FileHandleTest, ExclusiveCreationIsOwnerOnlyAndNeverReusesAPath) {
  LOMRE_SKIP_ON_WINDOWS("mode bits and symbolic links made by the test");
#ifndef _WIN32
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
#endif
}

TEST(FileHandleTest, ReadSeekAndTimes) {
  TempDir dir;
  WriteFile(dir / "f", "0123456789");
  platform::File file(dir / "f", platform::File::Mode::ReadWrite);
  EXPECT_EQ(file.Size(), 10u);
  file.Seek(4);
  char buffer[16] = {};
  EXPECT_EQ(file.ReadFull(buffer, sizeof buffer), 6u);
  EXPECT_STREQ(buffer, "456789");
  EXPECT_EQ(file.Position(), 10u);
  EXPECT_TRUE(file.SetLastWriteSeconds(1600000000));
  EXPECT_EQ(platform::DescribeOpenFile(file)->lastWrite, 1600000000);
}

// Cutting a file leaves its position alone, so the next write lands where
// the caller expects, past the end if need be.
TEST(FileHandleTest, TruncateCutsOrExtendsAndKeepsThePosition) {
  TempDir dir;
  WriteFile(dir / "f", "0123456789");
  {
    platform::File file(dir / "f", platform::File::Mode::ReadWrite);
    file.Seek(8);
    file.Truncate(4);
    EXPECT_EQ(file.Size(), 4u);
    EXPECT_EQ(file.Position(), 8u);
    file.Truncate(6);
    EXPECT_EQ(file.Size(), 6u);
    EXPECT_EQ(file.Write("x", 1), 1u);
    file.Close();
  }
  EXPECT_EQ(ReadFile(dir / "f"), std::string("0123\0\0\0\0x", 9));
}

// A source is opened without waiting: a FIFO with no writer opens at once
// and shows as no regular file; once open, reads block as usual.
TEST(FileHandleTest, ReadWithoutWaitingNeverWaitsOnAFifo) {
  LOMRE_SKIP_ON_WINDOWS("FIFOs and fork");
#ifndef _WIN32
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
#endif
}

// A full disk shows as a short write, not as an error or a crash: the file
// size limit stands in for the full disk.
TEST(FileHandleTest, FullDeviceGivesAShortWrite) {
  LOMRE_SKIP_ON_WINDOWS("fork and a file size limit (setrlimit)");
#ifndef _WIN32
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
#endif
}

}  // namespace
