// What a path names before a new file replaces it, on Windows.
#include "platform/write_target.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "folder_snapshot.h"
#include "platform/file_system.h"
#include "test_support.h"
#include "win32_files.h"

using platform::WriteTarget;
using testing_support::SnapshotOf;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

TEST(WriteTargetWin32Test, WhatThePathNames) {
  TempDir dir;
  WriteFile(dir / "plain", "x");
  WriteFile(dir / "locked", "y");
  // This is what makes the "locked" case below come out as ReadOnly; with its attributes left
  // alone it would match "plain".
  ASSERT_TRUE(platform::ApplyAttributes(dir / "locked", 0x21));
  ASSERT_TRUE(platform::CreateDirectories(dir / "folder"));
  // Taken once the set-up is complete, so the comparison at the end shows that examining a path
  // leaves the folder as it was, with "missing" still not created.
  const auto before = SnapshotOf(dir.path());
  struct Case {
    std::string path;
    WriteTarget::Kind kind;
  };
  // A device name counts in either case, inside a folder, and with an extension or a space after
  // it, as in "LPT3 .orvlomre". It must match as a whole, though: "COM10" has one digit too many
  // and "console" merely begins with "con", so both are New.
  const Case cases[] = {
      {dir / "missing", WriteTarget::Kind::New},
      {dir / "plain", WriteTarget::Kind::Regular},
      {dir.path() + "/plain", WriteTarget::Kind::Regular},
      {dir / "locked", WriteTarget::Kind::ReadOnly},
      {dir / "folder", WriteTarget::Kind::Folder},
      {dir.path(), WriteTarget::Kind::Folder},
      {"NUL", WriteTarget::Kind::Special},
      {"con", WriteTarget::Kind::Special},
      {"COM1", WriteTarget::Kind::Special},
      {dir / "nul.txt", WriteTarget::Kind::Special},
      {dir / "LPT3 .orvlomre", WriteTarget::Kind::Special},
      {"\\\\.\\pipe\\lomre-none", WriteTarget::Kind::Special},
      {dir / "COM10", WriteTarget::Kind::New},
      {dir / "console", WriteTarget::Kind::New},
  };
  for (const auto& c : cases) {
    const WriteTarget target = platform::ExamineWriteTarget(c.path);
    EXPECT_EQ(target.kind, c.kind) << c.path;
    // Without a link to follow, the path comes back exactly as given, forward slash included.
    EXPECT_EQ(target.path, c.path);
  }
  EXPECT_EQ(SnapshotOf(dir.path()), before);
}

TEST(WriteTargetWin32Test, ALinkIsFollowedToTheFileItNames) {
  TempDir dir;
  WriteFile(dir / "file", "x");
  if (const std::string why = win32_files::MakeLink(dir / "link", dir / "file", false);
      !why.empty()) {
    GTEST_SKIP() << why;
  }
  // The first link has shown that this process may make links, so a failure here is an error and
  // no reason to skip.
  ASSERT_EQ(win32_files::MakeLink(dir / "dangling", dir / "gone", false), "");
  const WriteTarget link = platform::ExamineWriteTarget(dir / "link");
  EXPECT_EQ(link.kind, WriteTarget::Kind::Regular);
  // Only the last part is compared, which leaves open how the resolved path spells its folder.
  EXPECT_EQ(platform::FileNamePart(link.path), "file");
  EXPECT_TRUE(platform::FileExists(link.path));
  // Where a link leads nowhere, the file it names cannot be told here.
  EXPECT_EQ(platform::ExamineWriteTarget(dir / "dangling").kind, WriteTarget::Kind::Unresolved);
}

}  // namespace
