// The file-system layer: the parts of a path and its separators, times,
// folders made with their parents, and files read, written and cut.
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include "platform/file_handle.h"
#include "platform/open_file_info.h"
#include "system_values.h"
#include "test_support.h"

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

TEST(FileSystemTest, PathParts) {
  EXPECT_EQ(platform::FileNamePart("/a/b/c.txt"), "c.txt");
  EXPECT_EQ(platform::FolderPart("/a/b/c.txt"), "/a/b/");
  EXPECT_EQ(platform::FileNamePart("c.txt"), "c.txt");
  EXPECT_EQ(platform::FolderPart("c.txt"), "");
  EXPECT_EQ(platform::FileNamePart("/a/b/"), "");
  if (testing_support::kWindowsPaths) {
    // "C:x.txt" names x.txt in drive C's current folder.
    EXPECT_EQ(platform::FileNamePart("C:x.txt"), "x.txt");
    EXPECT_EQ(platform::FolderPart("C:x.txt"), "C:");
  } else {
    // A colon is an ordinary character on Linux.
    EXPECT_EQ(platform::FileNamePart("C:x.txt"), "C:x.txt");
  }
}

TEST(FileSystemTest, JoiningAndTrailingSeparators) {
  struct Case {
    std::string folder;
    std::string joined;   // with the name "f"
    std::string with;     // WithTrailingSeparator
    std::string without;  // WithoutTrailingSeparator
  };
  // Windows takes '/' as a separator too, but adds its own '\\'.
  const std::string own = testing_support::kSeparator;
  const Case cases[] = {
      {"/a/b", "/a/b" + own + "f", "/a/b" + own, "/a/b"},
      {"/a/b/", "/a/b/f", "/a/b/", "/a/b"},
      {"/a/b//", "/a/b//f", "/a/b//", "/a/b"},
      {"//", "//f", "//", "/"},
      {"/", "/f", "/", "/"},
      {".", "." + own + "f", "." + own, "."},
      {"", "f", own, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::JoinPath(c.folder, "f"), c.joined) << "'" << c.folder << "'";
    EXPECT_EQ(platform::WithTrailingSeparator(c.folder), c.with) << "'" << c.folder << "'";
    EXPECT_EQ(platform::WithoutTrailingSeparator(c.folder), c.without) << "'" << c.folder << "'";
  }
}

TEST(FileSystemTest, LastWriteTimeRoundTrip) {
  TempDir dir;
  const std::string file = dir / "f";
  WriteFile(file, "x");
  ASSERT_TRUE(testing_support::SetLastWriteTime(file, 1700000000));
  EXPECT_EQ(platform::LastWriteTime(file)->seconds, 1700000000);
  EXPECT_EQ(platform::LastWriteTime(dir / "missing"), std::nullopt);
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

}  // namespace
