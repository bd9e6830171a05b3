// Temporary files under fresh names in an open folder, and the file that is
// written under one and renamed over its target when complete.
#include "platform/temporary_file.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <system_error>

#include "folder_snapshot.h"
#include "platform/atomic_file.h"
#include "system_values.h"
#include "test_support.h"

namespace {

using testing_support::ListFolder;
using testing_support::ReadFile;
using testing_support::SnapshotOf;
using testing_support::TempDir;
using testing_support::WriteFile;

// Creates temporary files in an open folder and starts an atomic file that is never committed,
// then looks at what is left in the folder. The first test checks name, mode bits, interrupt
// registration and contents of new temporary files. The second lets the atomic file go out of
// scope and compares the folder with a snapshot taken before.
TEST(TemporaryFileTest, FreshOwnerOnlyFileUnderATemporaryName) {
  TempDir dir;
  WriteFile(dir / "kept.txt", "kept");
  platform::OpenFolder folder(dir.path());
  platform::TemporaryFile first;
  platform::TemporaryFile second;
  ASSERT_FALSE(platform::CreateTemporaryFile(folder, first));
  ASSERT_FALSE(platform::CreateTemporaryFile(folder, second));
  EXPECT_TRUE(std::regex_match(first.name, std::regex(R"(\.~lomre[0-9a-f]{16}\.tmp)")))
      << first.name;
  EXPECT_NE(first.name, second.name);
  EXPECT_TRUE(first.onInterrupt);
  // The mode is compared only where ModeBitsOf gives a value.
  if (const auto mode = testing_support::ModeBitsOf(dir / first.name)) {
    EXPECT_EQ(*mode, 0600u);
  }
  EXPECT_EQ(first.file.Write("abc", 3), 3u);
  first.file.Close();
  EXPECT_EQ(ReadFile(dir / first.name), "abc");
  // Three entries are kept.txt and the two temporary files, so creating them left nothing else
  // behind.
  EXPECT_EQ(ListFolder(dir.path()).size(), 3u);
}

TEST(AtomicFileTest, WithoutACommitNothingChanges) {
  TempDir dir;
  WriteFile(dir / "target", "old");
  const auto before = SnapshotOf(dir.path());
  {
    platform::AtomicFile file(dir / "target", platform::AtomicFile::Visibility::Default);
    ASSERT_EQ(file.Stream().Write("new", 3), 3u);
  }
  // Compared after the inner block, since the destructor has to run before the folder can be back
  // as it was.
  EXPECT_EQ(SnapshotOf(dir.path()), before);
}

}  // namespace
