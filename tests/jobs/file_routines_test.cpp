// The small shared routines: list splitting, the write-access probe and the
// lock probe.
#include "jobs/file_routines.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>

#include "system_values.h"
#include "test_support.h"

using jobs::CanWriteToFolder;
using jobs::IsFileLocked;
using jobs::SplitString;
using testing_support::LastWriteNanosecondsOf;
using testing_support::ListFolder;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

struct SplitCase {
  const char* text;
  const char* separator;
  std::vector<std::string> pieces;
};

TEST(SplitStringTest, Table) {
  // A separator ends a piece, so one at the very end adds no empty piece after it: "a;" gives one
  // piece, "a;;" gives "a" and an empty one, and empty text gives none. A longer separator is
  // matched whole from the left, so "a;;;b" at ";;" leaves ";b".
  const SplitCase cases[] = {
      {"a;b", ";", {"a", "b"}},
      {"a;;b", ";", {"a", "", "b"}},
      {";a", ";", {"", "a"}},
      {"a;", ";", {"a"}},
      {"a;;", ";", {"a", ""}},
      {";", ";", {""}},
      {"", ";", {}},
      {"abc", ";", {"abc"}},
      {"x=a=b", "=", {"x", "a", "b"}},
      {"=", "=", {""}},
      {"a;;;b", ";;", {"a", ";b"}},
      {";;;;", ";;", {"", ""}},
      {"a;", ";;", {"a;"}},
      {"ø;\xCE\xB1", ";", {"ø", "\xCE\xB1"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SplitString(c.text, c.separator), c.pieces)
        << "text '" << c.text << "' at '" << c.separator << "'";
  }
}

TEST(CanWriteToFolderTest, WritableFolderLeavesNothing) {
  TempDir dir;
  EXPECT_TRUE(CanWriteToFolder(dir.path()));
  EXPECT_TRUE(ListFolder(dir.path()).empty());
}

TEST(CanWriteToFolderTest, ExistingProbeFileIsLeftUnchanged) {
  TempDir dir;
  const std::string mine = dir / "asdf.asdf";
  WriteFile(mine, "the user's own file\n");
  // A mode set by hand, so that a probe that removed and remade the file would be likely to show
  // in the comparison below.
  chmod(mine.c_str(), 0640);
  struct stat before {};
  ASSERT_EQ(stat(mine.c_str(), &before), 0);
  // Content alone would not reveal a rewrite with the same bytes; the write time does.
  const std::int64_t writtenBefore = LastWriteNanosecondsOf(mine);
  EXPECT_TRUE(CanWriteToFolder(dir.path()));
  EXPECT_EQ(ReadFile(mine), "the user's own file\n");
  struct stat after {};
  ASSERT_EQ(stat(mine.c_str(), &after), 0);
  EXPECT_EQ(before.st_mode, after.st_mode);
  EXPECT_EQ(LastWriteNanosecondsOf(mine), writtenBefore);
  EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"asdf.asdf"});
}

TEST(CanWriteToFolderTest, MissingFolderOrFileIsNotWritable) {
  TempDir dir;
  EXPECT_FALSE(CanWriteToFolder(dir / "missing"));
  // A path that exists but names a plain file must be refused too, and neither refusal may leave
  // anything behind.
  WriteFile(dir / "plain", "x");
  EXPECT_FALSE(CanWriteToFolder(dir / "plain"));
  EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"plain"});
}

TEST(IsFileLockedTest, NotLocked) {
  TempDir dir;
  // A missing path, a folder and an empty path all answer false, so false does not prove there is
  // a file to open.
  EXPECT_FALSE(IsFileLocked(dir / "missing"));
  EXPECT_FALSE(IsFileLocked(dir.path()));
  EXPECT_FALSE(IsFileLocked(""));
  const std::string file = dir / "plain.txt";
  WriteFile(file, "content");
  const std::int64_t writtenBefore = LastWriteNanosecondsOf(file);
  EXPECT_FALSE(IsFileLocked(file));
  EXPECT_EQ(ReadFile(file), "content");
  EXPECT_EQ(LastWriteNanosecondsOf(file), writtenBefore);
  // What the probe took is released: a second probe agrees.
  EXPECT_FALSE(IsFileLocked(file));
}

TEST(IsFileLockedTest, ReadOnlyFileCountsAsLockedEvenForRoot) {
  TempDir dir;
  const std::string file = dir / "readonly.txt";
  WriteFile(file, "content");
  // Root can open a file for writing despite mode 0444 on POSIX systems, so a probe that relied on
  // such an open alone would answer false there.
  ASSERT_EQ(chmod(file.c_str(), 0444), 0);
  EXPECT_TRUE(IsFileLocked(file));
}

}  // namespace
