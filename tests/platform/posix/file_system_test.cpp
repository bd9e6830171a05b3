// The file-system layer against what POSIX systems have besides: symbolic
// links and mode bits.
#include "platform/file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/file_handle.h"
#include "platform/open_file_info.h"
#include "test_support.h"

using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// Checks how the platform's file queries and changes treat symbolic links, mode bits and folders.
// Each test builds its own entries in a temporary folder and asks the platform functions about
// them. One runs a table of paths through the three existence queries, one sets modes with chmod
// and compares the attribute word in both directions, and one checks what removing a file does to
// a folder and to a link.
TEST(FileSystemTest, WhatCountsAsAFile) {
  TempDir dir;
  WriteFile(dir / "file", "x");
  ASSERT_EQ(testing_support::MakeFolder(dir / "folder", 0755), 0);
  ASSERT_EQ(symlink((dir / "file").c_str(), (dir / "link").c_str()), 0);
  // The name "gone" is never created: symlink does not check its target, so this makes a link that
  // leads nowhere.
  ASSERT_EQ(symlink((dir / "gone").c_str(), (dir / "dangling").c_str()), 0);
  ASSERT_EQ(symlink((dir / "folder").c_str(), (dir / "folderlink").c_str()), 0);

  struct Case {
    std::string path;
    bool file, folder, anything;
  };
  // FileExists and DirectoryExists follow a link to its target, while PathExists asks about the
  // name itself. That is why the dangling link is neither file nor folder, yet still counts as
  // something there.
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
}

TEST(FileSystemTest, AttributesFollowTheOwnerWriteBit) {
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
  // With 0464 the group's write bit must not hide the missing owner bit, so the word goes from
  // 0x20 to 0x21.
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
  // Setting the lowest bit takes the write bit from owner, group and others alike: 0666 becomes
  // 0444.
  EXPECT_TRUE(platform::ApplyAttributes(other, 0x21));
  stat(other.c_str(), &st);
  EXPECT_EQ(st.st_mode & 07777, 0444u);
}

TEST(FileSystemTest, RemoveFileNeverRemovesAFolder) {
  TempDir dir;
  ASSERT_EQ(testing_support::MakeFolder(dir / "folder", 0755), 0);
  EXPECT_FALSE(platform::RemoveFile(dir / "folder"));
  EXPECT_TRUE(platform::DirectoryExists(dir / "folder"));
  ASSERT_EQ(symlink((dir / "folder").c_str(), (dir / "link").c_str()), 0);
  // The link itself goes, although it leads to a folder, and that folder stays.
  EXPECT_TRUE(platform::RemoveFile(dir / "link"));
  EXPECT_TRUE(platform::DirectoryExists(dir / "folder"));
}

}  // namespace
