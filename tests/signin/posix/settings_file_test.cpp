// The settings file against what POSIX systems have besides: mode bits,
// symbolic links, and another user.
#include "signin/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace {

using signin::ESettingsWriteError;
using signin::SettingsFile;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

TEST(SettingsFileTest, SaveKeepsTheModeAndLeavesNoTemporaryFile) {
  TempDir dir;
  WriteFile(dir / "a.ini", "[Password]\nhash=na\n");
  ASSERT_EQ(chmod((dir / "a.ini").c_str(), 0640), 0);
  SettingsFile settings(dir / "a.ini");
  settings.WriteInteger("Placement", "Top", 1);
  settings.Save();
  struct stat info {};
  ASSERT_EQ(stat((dir / "a.ini").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640U);
  EXPECT_EQ(testing_support::ListFolder(dir.path()), std::vector<std::string>{"a.ini"});
}

TEST(SettingsFileTest, SaveThroughALinkReplacesTheFileItNames) {
  TempDir dir;
  WriteFile(dir / "real.ini", "[Password]\nhash=na\n");
  ASSERT_EQ(symlink("real.ini", (dir / "link.ini").c_str()), 0);
  SettingsFile settings(dir / "link.ini");
  settings.WriteInteger("Placement", "Top", 5);
  settings.Save();
  EXPECT_EQ(ReadFile(dir / "real.ini"), "[Password]\nhash=na\n[Placement]\nTop=5\n");
  struct stat info {};
  ASSERT_EQ(lstat((dir / "link.ini").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
}

// Saving as an ordinary user, who may write the file but not its folder, or
// the folder but not the file. Root may write anything, so the save runs in
// a child process as nobody.
int SaveAsNobody(const std::string& path) {
  return testing_support::RunInChild([&] {
    if (!testing_support::BecomeNobody()) {
      return 3;
    }
    try {
      SettingsFile settings(path);
      settings.WriteInteger("Placement", "Top", 42);
      settings.Save();
      return 0;
    } catch (const ESettingsWriteError&) {
      return 1;
    }
  });
}

TEST(SettingsFileTest, WritableFileInAProtectedFolderIsSaved) {
  if (!testing_support::RunningAsRoot()) {
    GTEST_SKIP() << "needs root to set up files for another user";
  }
  TempDir dir;
  const std::string path = dir / "lomre-gui.ini";
  WriteFile(path, "[Password]\nhash=na\n");
  ASSERT_EQ(chmod(path.c_str(), 0666), 0);  // the folder stays 0755, owned by root
  EXPECT_EQ(SaveAsNobody(path), 0);
  EXPECT_EQ(ReadFile(path), "[Password]\nhash=na\n[Placement]\nTop=42\n");
  EXPECT_EQ(testing_support::ListFolder(dir.path()), std::vector<std::string>{"lomre-gui.ini"});
}

TEST(SettingsFileTest, ReadOnlyFileInAWritableFolderIsNotReplaced) {
  if (!testing_support::RunningAsRoot()) {
    GTEST_SKIP() << "needs root to set up files for another user";
  }
  TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  const std::string path = dir / "lomre-gui.ini";
  WriteFile(path, "[Password]\nhash=na\n");
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);  // owned by root: nobody may only read it
  EXPECT_EQ(SaveAsNobody(path), 1);
  EXPECT_EQ(ReadFile(path), "[Password]\nhash=na\n");
  EXPECT_EQ(testing_support::ListFolder(dir.path()), std::vector<std::string>{"lomre-gui.ini"});
}

}  // namespace
