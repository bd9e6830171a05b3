// Whole-file reads and replacement of small files on Windows.
#include "platform/replace_file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "folder_snapshot.h"
#include "platform/dir_search.h"
#include "platform/file_system.h"
#include "platform/win32/wide_text.h"
#include "test_support.h"

using testing_support::ReadFile;
using testing_support::SnapshotOf;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// The names in a folder, so a case can see that no temporary file stayed.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : platform::ListFolderEntries(folder)) {
    names.push_back(entry.name);
  }
  return names;
}

TEST(ReplaceFileWin32Test, ContentIsReplacedWhole) {
  TempDir dir;
  const std::string path = dir / "settings.ini";
  EXPECT_TRUE(platform::ReplaceFileContents(path, "first\r\n"));
  EXPECT_EQ(ReadFile(path), "first\r\n");
  // Far longer than the texts before and after it. Going from 300000 bytes to the 5 of "short"
  // would show any old bytes left behind the new end.
  const std::string large(300000, 'x');
  EXPECT_TRUE(platform::ReplaceFileContents(path, large));
  EXPECT_EQ(ReadFile(path), large);
  EXPECT_TRUE(platform::ReplaceFileContents(path, "short"));
  // The limit is inclusive: 5 bytes fit a limit of 5. With a limit of 4 the result is nullopt, not
  // the cut text "shor".
  EXPECT_EQ(platform::ReadWholeFile(path, 5), "short");
  EXPECT_EQ(platform::ReadWholeFile(path, 4), std::nullopt);
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"settings.ini"});

  // A reader that shares the file does not stop its replacement.
  HANDLE reader = ::CreateFileW(platform::Widen(path).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  // Kept in a variable so that the reader's handle is closed before any check runs.
  const bool replaced = platform::ReplaceFileContents(path, "while read");
  ::CloseHandle(reader);
  // Either outcome is accepted, but the content has to agree with the returned value: all new
  // after true, all old after false, and no temporary file in both cases.
  if (replaced) {
    EXPECT_EQ(ReadFile(path), "while read");
  } else {
    EXPECT_EQ(ReadFile(path), "short");
  }
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"settings.ini"});
}

TEST(ReplaceFileWin32Test, WhatMayNotBeReplacedStaysAsItWas) {
  TempDir dir;
  WriteFile(dir / "locked", "old");
  ASSERT_TRUE(platform::ApplyAttributes(dir / "locked", 0x21));
  ASSERT_TRUE(platform::CreateDirectories(dir / "folder"));
  WriteFile(dir / "held", "old");
  // Taken before "held" is opened with no sharing, since the file could not be read for the
  // snapshot after that. The second snapshot waits for CloseHandle for the same reason.
  const auto before = SnapshotOf(dir.path());
  // Held open by someone who shares it with nobody.
  HANDLE held = ::CreateFileW(platform::Widen(dir / "held").c_str(), GENERIC_READ, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  // The last name lies in folders that do not exist. ReplaceFileContents fails there and does not
  // make them, unlike ReplacePrivateFileContents in the next test.
  for (const std::string name : {"locked", "folder", "held", "no\\such\\folder\\f"}) {
    EXPECT_FALSE(platform::ReplaceFileContents(dir / name, "new")) << name;
  }
  // NUL is a device and lies outside `dir`, so the snapshot cannot speak for it and only the
  // returned value is checked.
  EXPECT_FALSE(platform::ReplaceFileContents("NUL", "new"));
  ::CloseHandle(held);
  EXPECT_EQ(SnapshotOf(dir.path()), before);
}

TEST(ReplaceFileWin32Test, PrivateFilesGetTheirFolders) {
  TempDir dir;
  const std::string path = dir / "a\\b\\settings.ini";
  // This first call has to make both "a" and "a\b"; the second call below finds them already there
  // and replaces the file.
  EXPECT_TRUE(platform::ReplacePrivateFileContents(path, "one"));
  EXPECT_EQ(ReadFile(path), "one");
  EXPECT_TRUE(platform::ReplacePrivateFileContents(path, "two"));
  EXPECT_EQ(ReadFile(path), "two");
  EXPECT_EQ(Names(dir / "a\\b"), std::vector<std::string>{"settings.ini"});
}

TEST(ReplaceFileWin32Test, ReadingTellsMissingFromUnreadable) {
  TempDir dir;
  WriteFile(dir / "f", "content");
  ASSERT_TRUE(platform::CreateDirectories(dir / "folder"));
  struct Case {
    std::string path;
    std::optional<std::string> content;
    bool missing;
  };
  // A missing file and an unreadable one both give nullopt, and only the flag tells them apart. A
  // path whose folder is missing counts as missing, while a folder or a device is there but has no
  // content to give.
  const Case cases[] = {
      {dir / "f", "content", false},
      {dir / "missing", std::nullopt, true},
      {dir / "missing\\f", std::nullopt, true},
      {dir / "folder", std::nullopt, false},
      {"NUL", std::nullopt, false},
  };
  for (const auto& c : cases) {
    // Starts as the opposite of what is expected, so a call that never sets the flag fails the
    // case. For "f" it starts true and must come back false.
    bool missing = !c.missing;
    // The limit of 1024 is well above the 7 bytes of "content", so size is not the reason for any
    // nullopt here.
    EXPECT_EQ(platform::ReadWholeFile(c.path, 1024, &missing), c.content) << c.path;
    EXPECT_EQ(missing, c.missing) << c.path;
  }
}

}  // namespace
