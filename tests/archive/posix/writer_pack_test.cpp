// Packing against what POSIX systems have besides: FIFOs and a '\\' in a
// file name, another user, and symbolic links where the archive is written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "../writer_fixtures.h"
#include "archive/archive_error.h"
#include "platform/file_handle.h"
#include "platform/file_system.h"
#include "test_support.h"

namespace {

using archive::PackResult;
using testing_support::ReadFile;
using testing_support::RunInChild;
using testing_support::TempDir;
using testing_support::WriteFile;
using writer_test::EntryNames;
using writer_test::PackFiles;
using writer_test::PackToFile;
using writer_test::Reason;

TEST(WriterPack, EntriesThatCannotBePackedAreSkippedWithAReason) {
  TempDir dir;
  WriteFile(dir / "good.txt", "good");
  ASSERT_TRUE(platform::CreateDirectories(dir / "folder"));
  // Opening a FIFO for reading normally waits until someone writes to it, so a packer that opened
  // this one the plain way would hang the test instead of failing it.
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
  WriteFile(dir / "back\\slash.txt", "b");
  // Nine paths go in. good.txt stands there twice: its first listing becomes the one entry, its
  // second is skipped as a duplicate, so the same path is both packed and given a reason below.
  const PackResult w = PackToFile(
      dir / "out.zip", {dir / "good.txt", dir / "missing.txt", "", dir / "folder", dir / "folder/",
                        dir / "good.txt", dir / "pipe", dir / "*.none", dir / "back\\slash.txt"});
  EXPECT_EQ(w.entries.size(), 1U);
  EXPECT_EQ(EntryNames(dir / "out.zip"), (std::vector<std::string>{"good.txt"}));
  EXPECT_EQ(Reason(w, dir / "missing.txt"), "not found");
  EXPECT_EQ(Reason(w, ""), "empty list entry");
  EXPECT_EQ(Reason(w, dir / "folder"), "is a folder");
  EXPECT_EQ(Reason(w, dir / "folder/"), "is a folder");
  EXPECT_EQ(Reason(w, dir / "good.txt"), "the same file is listed twice");
  EXPECT_EQ(Reason(w, dir / "pipe"), "is not a regular file");
  EXPECT_EQ(Reason(w, dir / "*.none"), "no file matches");
  EXPECT_EQ(Reason(w, dir / "back\\slash.txt"), "the file name holds a \"\\\"");
  // Nine paths less the one packed leave eight, so a path dropped without a reason, or reported
  // twice, shows up here.
  EXPECT_EQ(w.skipped.size(), 8U);
}

TEST(WriterPack, FileThatCannotBeOpenedIsSkipped) {
  TempDir dir;
  TempDir out;
  // The child creates out.zip here as another user, who needs write access to the folder.
  ASSERT_EQ(chmod(out.path().c_str(), 0777), 0);
  WriteFile(dir / "secret.txt", "secret");
  WriteFile(dir / "open.txt", "open");
  // Mode 0000 does not stop root from reading, hence the change of user in the child before
  // packing.
  ASSERT_EQ(chmod((dir / "secret.txt").c_str(), 0000), 0);
  // The child's checks come back as its exit code: 10 when the user could not be changed, 11 for a
  // wrong number of entries, 12 for a wrong reason, 0 when all held.
  const int code = RunInChild([&] {
    if (!testing_support::BecomeNobody()) {
      return 10;
    }
    const PackResult w = PackToFile(out / "out.zip", {dir / "secret.txt", dir / "open.txt"});
    if (w.entries.size() != 1) return 11;
    // Only the start of the reason is compared, since the text after the colon is left open.
    if (Reason(w, dir / "secret.txt").rfind("cannot be opened: ", 0) != 0) return 12;
    return 0;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(EntryNames(out / "out.zip"), (std::vector<std::string>{"open.txt"}));
}

// The sink of a file never goes through anything that is there already.
TEST(WriterPack, FileSinkIsCreatedExclusivelyAndKeepsWhatWasThere) {
  TempDir dir;
  WriteFile(dir / "a.txt", "a");
  WriteFile(dir / "exists.zip", "precious");
  // The target does not exist. Creating a file through this link without O_EXCL would make the
  // target appear, which the check of dir / "target" below would catch.
  ASSERT_EQ(symlink((dir / "target").c_str(), (dir / "link.zip").c_str()), 0);
  EXPECT_THROW(PackFiles(dir / "no/such/folder/out.zip", {dir / "a.txt"}), platform::EFileError);
  EXPECT_THROW(PackFiles(dir / "exists.zip", {dir / "a.txt"}), platform::EFileError);
  EXPECT_EQ(ReadFile(dir / "exists.zip"), "precious");
  // A dangling link is never followed.
  EXPECT_THROW(PackFiles(dir / "link.zip", {dir / "a.txt"}), platform::EFileError);
  EXPECT_FALSE(platform::PathExists(dir / "target"));
  // The full listing also shows that the three failed attempts left no partial archive and no "no"
  // folder behind, and that the link is still there.
  EXPECT_EQ(testing_support::ListFolder(dir.path()),
            (std::vector<std::string>{"a.txt", "exists.zip", "link.zip"}));
}

}  // namespace
