// The settings file: INI reads and writes with the private-profile rules,
// on real files in scratch folders.
#include "signin/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "test_support.h"

namespace {

using signin::ESettingsWriteError;
using signin::SettingsFile;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

TEST(SettingsPathTest, ExtensionOfTheFileNameIsReplaced) {
  struct Case {
    const char* executable;
    const char* settings;
  };
  const Case cases[] = {
      {"/opt/orv/bin/lomre-gui", "/opt/orv/bin/lomre-gui.ini"},
      {"/opt/orv/tool.exe", "/opt/orv/tool.ini"},
      {"/opt/orv/tool.v2.bin", "/opt/orv/tool.v2.ini"},
      {"/opt/orv.d/lomre", "/opt/orv.d/lomre.ini"},  // a dot in the folder is no extension
      {"lomre", "lomre.ini"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(signin::SettingsPathFor(c.executable), c.settings) << c.executable;
  }
}

TEST(SettingsPathTest, RunningProgramUsesItsOwnName) {
  const std::string path = signin::SettingsPath();
  EXPECT_NE(path.find("/signin_tests.ini"), std::string::npos) << path;
}

TEST(SettingsFileTest, MissingFileReadsDefaults) {
  TempDir dir;
  const SettingsFile settings(dir / "none.ini");
  EXPECT_EQ(settings.ReadString("Password", "hash", "dflt"), "dflt");
  EXPECT_EQ(settings.ReadInteger("Placement", "Top", 17), 17);
}

TEST(SettingsFileTest, SectionsAndKeysMatchWithoutRegardToCase) {
  TempDir dir;
  WriteFile(dir / "a.ini", "[password]\nHASH=abc==\n[PLACEMENT]\n  top = 12 \n");
  const SettingsFile settings(dir / "a.ini");
  EXPECT_EQ(settings.ReadString("Password", "hash", ""), "abc==");
  EXPECT_EQ(settings.ReadInteger("Placement", "Top", 0), 12);
}

TEST(SettingsFileTest, KeyIsLookedUpOnlyInsideItsSection) {
  TempDir dir;
  WriteFile(dir / "a.ini", "[Other]\nhash=wrong\n[Password]\nx=1\n[Third]\nhash=wrong too\n");
  const SettingsFile settings(dir / "a.ini");
  EXPECT_EQ(settings.ReadString("Password", "hash", "missing"), "missing");
}

TEST(SettingsFileTest, IntegersThatDoNotParseGiveTheDefault) {
  struct Case {
    const char* text;
    int expected;
  };
  const Case cases[] = {
      {"640", 640}, {"-20", -20},        {"+15", 15},
      {"wide", 99}, {"12px", 99},        {"", 99},
      {"1.5", 99},  {"99999999999", 99}, {"2147483647", 2147483647},
      {"-", 99},    {"+-3", 99},
  };
  TempDir dir;
  for (const Case& c : cases) {
    WriteFile(dir / "a.ini", std::string("[Placement]\nWidth=") + c.text + "\n");
    EXPECT_EQ(SettingsFile(dir / "a.ini").ReadInteger("Placement", "Width", 99), c.expected)
        << c.text;
  }
}

TEST(SettingsFileTest, TextsAreCutAt2047Characters) {
  TempDir dir;
  // Two-byte characters, so a cut by bytes would show.
  std::string longText;
  for (int i = 0; i < 2100; ++i) {
    longText += "ø";
  }
  WriteFile(dir / "a.ini", "[LastUsedPaths]\nFileToEncrypt=" + longText + "\n");
  const std::string value =
      SettingsFile(dir / "a.ini").ReadString("LastUsedPaths", "FileToEncrypt", "");
  EXPECT_EQ(value.size(), 2047U * 2);
  EXPECT_EQ(value, longText.substr(0, std::size_t{2047} * 2));
}

TEST(SettingsFileTest, WritingAddsSectionsAndKeepsEveryOtherLine) {
  TempDir dir;
  const std::string original =
      "; installed with the program\n[Password]\nhash=aOqlBJQfNXUCiKGUeBeF5w==\n";
  WriteFile(dir / "a.ini", original);
  SettingsFile settings(dir / "a.ini");
  settings.WriteInteger("Placement", "Top", 10);
  settings.WriteInteger("Placement", "Left", -4);
  settings.WriteString("LastUsedPaths", "FileToEncrypt", "/home/kari/rapport.pdf");
  settings.WriteString("LastUsedPaths", "EncryptToFolder", "");
  settings.Save();
  EXPECT_EQ(ReadFile(dir / "a.ini"), original +
                                         "[Placement]\nTop=10\nLeft=-4\n"
                                         "[LastUsedPaths]\nFileToEncrypt=/home/kari/rapport.pdf\n"
                                         "EncryptToFolder=\n");
}

TEST(SettingsFileTest, WritingAnExistingKeyChangesOnlyThatLine) {
  TempDir dir;
  WriteFile(dir / "a.ini",
            "[Placement]\r\n; where the window was\r\ntop=1\r\nLeft = 2\r\n\r\n"
            "[Password]\r\nhash=na\r\n");
  SettingsFile settings(dir / "a.ini");
  settings.WriteInteger("PLACEMENT", "Left", 300);
  settings.WriteInteger("Placement", "Width", 702);  // new key: after the section's last line
  settings.Save();
  EXPECT_EQ(ReadFile(dir / "a.ini"),
            "[Placement]\r\n; where the window was\r\ntop=1\r\nLeft=300\r\nWidth=702\r\n\r\n"
            "[Password]\r\nhash=na\r\n");
}

TEST(SettingsFileTest, LastLineWithoutLineEndGetsOneBeforeNewLines) {
  TempDir dir;
  WriteFile(dir / "a.ini", "[Password]\nhash=na");
  SettingsFile settings(dir / "a.ini");
  settings.WriteString("Password", "note", "x");
  settings.WriteString("Placement", "Top", "0");
  settings.Save();
  EXPECT_EQ(ReadFile(dir / "a.ini"), "[Password]\nhash=na\nnote=x\n[Placement]\nTop=0\n");
}

TEST(SettingsFileTest, ByteOrderMarkDoesNotHideTheFirstSection) {
  TempDir dir;
  WriteFile(dir / "a.ini", "\xEF\xBB\xBF[Password]\nhash=na\n");
  SettingsFile settings(dir / "a.ini");
  EXPECT_EQ(settings.ReadString("Password", "hash", ""), "na");
  settings.WriteString("Password", "hash", "nb");
  settings.Save();
  EXPECT_EQ(ReadFile(dir / "a.ini"), "\xEF\xBB\xBF[Password]\nhash=nb\n");
}

TEST(SettingsFileTest, LineBreaksInAValueCannotSplitTheFile) {
  TempDir dir;
  SettingsFile settings(dir / "a.ini");
  settings.WriteString("LastUsedPaths", "FileToEncrypt", "a\nb\r\n[Password]");
  settings.Save();
  const SettingsFile reread(dir / "a.ini");
  EXPECT_EQ(reread.ReadString("LastUsedPaths", "FileToEncrypt", ""), "a b  [Password]");
  EXPECT_EQ(reread.ReadString("Password", "hash", "none"), "none");
}

TEST(SettingsFileTest, UnicodeTextRoundTrips) {
  TempDir dir;
  const std::string path = "/home/Åse/Søknad \xE2\x82\xAC.txt";
  {
    SettingsFile settings(dir / "a.ini");
    settings.WriteString("LastUsedPaths", "FileToEncrypt", path);
    settings.Save();
  }
  EXPECT_EQ(SettingsFile(dir / "a.ini").ReadString("LastUsedPaths", "FileToEncrypt", ""), path);
}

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

TEST(SettingsFileTest, FailedWriteNamesThePath) {
  TempDir dir;
  // A folder that is a regular file cannot hold anything, not even for root.
  WriteFile(dir / "plain", "x");
  const std::string path = dir / "plain/lomre-gui.ini";
  SettingsFile settings(path);
  EXPECT_EQ(settings.ReadString("Password", "hash", "d"), "d");
  settings.WriteInteger("Placement", "Top", 1);
  try {
    settings.Save();
    FAIL() << "Save succeeded";
  } catch (const ESettingsWriteError& error) {
    EXPECT_EQ(std::string(error.what()), "Unable to write to " + path);
  }
}

TEST(SettingsFileTest, FileThatCannotBeReadIsNeverOverwritten) {
  TempDir dir;
  // A folder in the place of the file: there, but not readable as a file.
  ASSERT_EQ(mkdir((dir / "a.ini").c_str(), 0755), 0);
  SettingsFile settings(dir / "a.ini");
  EXPECT_EQ(settings.ReadString("Password", "hash", "d"), "d");
  settings.WriteInteger("Placement", "Top", 1);
  EXPECT_THROW(settings.Save(), ESettingsWriteError);
}

TEST(SettingsFileTest, QuotesAroundAValueAreNotPartOfIt) {
  TempDir dir;
  WriteFile(dir / "a.ini",
            "[Password]\nhash=\"na\"\n[LastUsedPaths]\nFileToEncrypt='/a b'\n"
            "EncryptedFile=\"half\nDecryptToFolder=\"mixed'\nEncryptToFolder=\"\"\n");
  const SettingsFile settings(dir / "a.ini");
  EXPECT_EQ(settings.ReadString("Password", "hash", ""), "na");
  EXPECT_EQ(settings.ReadString("LastUsedPaths", "FileToEncrypt", ""), "/a b");
  EXPECT_EQ(settings.ReadString("LastUsedPaths", "EncryptedFile", ""), "\"half");
  EXPECT_EQ(settings.ReadString("LastUsedPaths", "DecryptToFolder", ""), "\"mixed'");
  EXPECT_EQ(settings.ReadString("LastUsedPaths", "EncryptToFolder", "d"), "");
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
