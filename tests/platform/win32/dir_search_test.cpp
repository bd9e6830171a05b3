// Listing a folder on Windows: what each name is, and the order.
#include "platform/dir_search.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "platform/file_system.h"
#include "test_support.h"
#include "win32_files.h"

using platform::FolderEntry;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// Entries are compared by index, so the order is part of the check. Plain byte order would put
// "Middle" before "b.TXT", since 'M' is 0x4D and 'b' is 0x62; the list expected here ignores case,
// mixes files with folders and puts the non-ASCII name after "zed.txt".
TEST(DirSearchWin32Test, KindsAndOrder) {
  TempDir dir;
  WriteFile(dir / "zed.txt", "z");
  WriteFile(dir / "Apple.txt", "a");
  WriteFile(dir / "b.TXT", "b");
  WriteFile(dir /
                "\xc3\x86"
                "ble.txt",
            "\xc3\x86");  // "Æble.txt"
  ASSERT_TRUE(platform::CreateDirectories(dir / "Middle"));
  // This file lies one level down and is absent from the expected list: a listing does not
  // descend.
  WriteFile(dir / "Middle\\inner.txt", "i");
  const std::vector<std::pair<std::string, FolderEntry::Kind>> expected = {
      {"Apple.txt", FolderEntry::Kind::File},
      {"b.TXT", FolderEntry::Kind::File},
      {"Middle", FolderEntry::Kind::Folder},
      {"zed.txt", FolderEntry::Kind::File},
      {"\xc3\x86"
       "ble.txt",
       FolderEntry::Kind::File},
  };
  for (const std::string& folder : {dir.path(), dir.path() + "\\", dir.path() + "/"}) {
    const auto entries = platform::ListFolderEntries(folder);
    // An assertion that ends the test, because the loop below indexes `entries` by the length of
    // `expected`.
    ASSERT_EQ(entries.size(), expected.size()) << folder;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(entries[i].name, expected[i].first) << i;
      EXPECT_EQ(entries[i].kind, expected[i].second) << entries[i].name;
    }
  }
  // A missing folder and a path that names a file both give an empty list, so the result alone
  // does not tell them from an empty folder.
  EXPECT_TRUE(platform::ListFolderEntries(dir / "missing").empty());
  EXPECT_TRUE(platform::ListFolderEntries(dir / "zed.txt").empty());
}

TEST(DirSearchWin32Test, LinksLeadToFilesNeverToFolders) {
  TempDir dir;
  WriteFile(dir / "file", "x");
  ASSERT_TRUE(platform::CreateDirectories(dir / "folder"));
  // MakeLink returns an empty string on success and the reason otherwise. The first link doubles
  // as the probe for whether links can be made here; once it succeeds, the later ones must too.
  if (const std::string why = win32_files::MakeLink(dir / "filelink", dir / "file", false);
      !why.empty()) {
    GTEST_SKIP() << why;
  }
  ASSERT_EQ(win32_files::MakeLink(dir / "folderlink", dir / "folder", true), "");
  ASSERT_EQ(win32_files::MakeLink(dir / "dangling", dir / "gone", false), "");
  const auto entries = platform::ListFolderEntries(dir.path());
  // A link to a file counts as a file, but a link to a folder is Other, so a walk that enters only
  // Folder entries does not pass through it. A link without a target is Other as well.
  const std::vector<std::pair<std::string, FolderEntry::Kind>> expected = {
      {"dangling", FolderEntry::Kind::Other},   {"file", FolderEntry::Kind::File},
      {"filelink", FolderEntry::Kind::File},    {"folder", FolderEntry::Kind::Folder},
      {"folderlink", FolderEntry::Kind::Other},
  };
  ASSERT_EQ(entries.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(entries[i].name, expected[i].first) << i;
    EXPECT_EQ(entries[i].kind, expected[i].second) << entries[i].name;
  }
  EXPECT_TRUE(platform::IsLink(dir / "filelink"));
  EXPECT_TRUE(platform::IsLink(dir / "folderlink"));
  EXPECT_FALSE(platform::IsLink(dir / "file"));
  // A link to a folder goes as a link; the folder stays.
  EXPECT_TRUE(platform::RemoveFile(dir / "folderlink"));
  EXPECT_TRUE(platform::DirectoryExists(dir / "folder"));
  EXPECT_FALSE(platform::PathExists(dir / "folderlink"));
}

}  // namespace
