// The atomic file on Windows: the commit renames the finished file over its
// target by handle; a target another program holds open stays as it was,
// and no temporary file is left either way.
#include "platform/atomic_file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <string>

#include "win32_files.h"

namespace {

using platform::AtomicFile;
using testing_support::TempDir;
using testing_support::WriteFile;
using win32_files::Snapshot;

// Writes new bytes through an atomic file's native handle and then commits, abandons or fails the
// commit, comparing the whole folder each time. The helper must return void because the ASSERT
// macros return from the function they stand in. The tests put the atomic file in an inner block,
// so its destructor has finished before the folder is read.
void WriteAll(AtomicFile& file, const std::string& bytes) {
  DWORD written = 0;
  ASSERT_TRUE(::WriteFile(reinterpret_cast<HANDLE>(file.Stream().Handle()), bytes.data(),
                          static_cast<DWORD>(bytes.size()), &written, nullptr));
  ASSERT_EQ(written, bytes.size());
}

TEST(AtomicFileWin32, CommitReplacesTheTarget) {
  const TempDir work;
  WriteFile(work / "target.txt", "old");
  {
    AtomicFile file(work / "target.txt", AtomicFile::Visibility::Default);
    WriteAll(file, "new");
    file.Commit(false);
  }
  // The map covers the folder's names and contents, so a leftover temporary file would fail the
  // comparison as surely as wrong bytes.
  const std::map<std::string, std::string> expected = {{"target.txt", "new"}};
  EXPECT_EQ(Snapshot(work.path()), expected);
}

TEST(AtomicFileWin32, WithoutACommitNothingChanges) {
  const TempDir work;
  WriteFile(work / "target.txt", "old");
  const auto before = Snapshot(work.path());
  {
    AtomicFile file(work / "target.txt", AtomicFile::Visibility::OwnerOnly);
    WriteAll(file, "new");
  }
  EXPECT_EQ(Snapshot(work.path()), before);
}

TEST(AtomicFileWin32, TargetHeldOpenStaysAndNoTemporaryFileIsLeft) {
  const TempDir work;
  WriteFile(work / "target.txt", "old");
  {
    // Declared before the atomic file and so destroyed after it: the target is still held open
    // while the atomic file's destructor runs.
    const win32_files::HeldOpen held(work / "target.txt");
    ASSERT_TRUE(held.IsOpen());
    AtomicFile file(work / "target.txt", AtomicFile::Visibility::Default);
    WriteAll(file, "new");
    EXPECT_THROW(file.Commit(false), platform::EFileError);
  }
  const std::map<std::string, std::string> expected = {{"target.txt", "old"}};
  EXPECT_EQ(Snapshot(work.path()), expected);
}

}  // namespace
