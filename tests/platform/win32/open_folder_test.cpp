// A folder held open on Windows: it cannot be renamed away while held, and
// files are created, renamed and removed in it by their own handles.
#include "platform/open_folder.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <string>

#include "platform/install_step.h"
#include "platform_skips.h"
#include "win32_files.h"

namespace {

using platform::File;
using platform::InstallStep;
using platform::OpenFolder;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;
using win32_files::Exists;
using win32_files::IsReadOnly;
using win32_files::Snapshot;

// Search rights alone are enough to pin a folder. The rename and the removal go by path through
// Win32, not through OpenFolder, so it is the system that refuses them while the handle is open.
TEST(OpenFolderWin32, HeldFolderCannotBeRenamedOrRemoved) {
  const TempDir work;
  const auto folder = work / "held";
  const auto moved = work / "moved";
  ASSERT_TRUE(::CreateDirectoryW(platform::Widen(folder).c_str(), nullptr));
  {
    // The block ends before the last rename, because `held` has to be destroyed for that rename to
    // succeed.
    const OpenFolder held(folder, OpenFolder::Rights::Search);
    EXPECT_FALSE(::MoveFileExW(platform::Widen(folder).c_str(), platform::Widen(moved).c_str(), 0));
    EXPECT_FALSE(::RemoveDirectoryW(platform::Widen(folder).c_str()));
    EXPECT_TRUE(Exists(folder));
    EXPECT_FALSE(Exists(moved));
  }
  // Let go, it can.
  EXPECT_TRUE(::MoveFileExW(platform::Widen(folder).c_str(), platform::Widen(moved).c_str(), 0));
}

TEST(OpenFolderWin32, FileIsNoFolder) {
  const TempDir work;
  WriteFile(work / "plain.txt", "plain");
  // A try block rather than EXPECT_THROW, since the code inside the exception is checked too: a
  // plain file must give not_a_directory.
  try {
    const OpenFolder folder(work / "plain.txt");
    ADD_FAILURE() << "a file opened as a folder";
  } catch (const platform::EFileError& error) {
    EXPECT_EQ(error.code(), std::errc::not_a_directory);
  }
  EXPECT_THROW(OpenFolder(work / "missing"), platform::EFileError);
}

TEST(OpenFolderWin32, KindsAndTheReadOnlyAttribute) {
  const TempDir work;
  WriteFile(work / "file.txt", "file");
  WriteFile(work / "locked.txt", "locked");
  ASSERT_TRUE(
      ::SetFileAttributesW(platform::Widen(work / "locked.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(::CreateDirectoryW(platform::Widen(work / "sub").c_str(), nullptr));
  const OpenFolder folder(work.path());
  EXPECT_EQ(folder.KindOf("file.txt"), OpenFolder::Kind::File);
  EXPECT_EQ(folder.KindOf("locked.txt"), OpenFolder::Kind::File);
  EXPECT_EQ(folder.KindOf("sub"), OpenFolder::Kind::Folder);
  EXPECT_EQ(folder.KindOf("missing.txt"), OpenFolder::Kind::Missing);
  EXPECT_FALSE(folder.IsReadOnlyFile("file.txt"));
  EXPECT_TRUE(folder.IsReadOnlyFile("locked.txt"));
  // False does not mean a writable file is there. A folder and a missing name both give false as
  // well, so a caller that needs to know asks KindOf.
  EXPECT_FALSE(folder.IsReadOnlyFile("sub"));
  EXPECT_FALSE(folder.IsReadOnlyFile("missing.txt"));
  EXPECT_TRUE(folder.MayReplace("file.txt"));
}

TEST(OpenFolderWin32, CreateExclusiveRefusesAnExistingName) {
  const TempDir work;
  WriteFile(work / "taken.txt", "taken");
  const OpenFolder folder(work.path());
  // The snapshot maps names to contents, so comparing it shows both that no file was added and
  // that "taken.txt" was not emptied by the refused attempt.
  const auto before = Snapshot(work.path());
  File file;
  EXPECT_EQ(folder.CreateExclusive("taken.txt", file), std::errc::file_exists);
  // A refused create leaves `file` closed, which lets the same object be handed to the next call.
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(Snapshot(work.path()), before);

  // CreateExclusive, Remove and RenameReplace return an error code that is empty on success, so
  // ASSERT_FALSE and EXPECT_FALSE here mean that the call worked.
  ASSERT_FALSE(folder.CreateExclusive("fresh.txt", file));
  ASSERT_TRUE(file.IsOpen());
  DWORD written = 0;
  ASSERT_TRUE(::WriteFile(reinterpret_cast<HANDLE>(file.Handle()), "new", 3, &written, nullptr));
  // Open, and still removable by name: our files share deletion.
  EXPECT_FALSE(folder.Remove("fresh.txt"));
  // Closed before the name is looked for: where a removed file keeps its name until its last
  // handle closes, an earlier check would still find it.
  file.Close();
  EXPECT_FALSE(Exists(work / "fresh.txt"));
}

TEST(OpenFolderWin32, RenameReplaceReplacesAndRemoveTakesReadOnlyFiles) {
  const TempDir work;
  WriteFile(work / "new.tmp", "new");
  WriteFile(work / "target.txt", "old");
  WriteFile(work / "locked.txt", "locked");
  ASSERT_TRUE(
      ::SetFileAttributesW(platform::Widen(work / "locked.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(::CreateDirectoryW(platform::Widen(work / "sub").c_str(), nullptr));
  const OpenFolder folder(work.path());

  // Compared with an empty error code instead of tested as a bool, so a failure prints which error
  // came back. The target already exists, so this covers replacing and not just renaming.
  ASSERT_EQ(folder.RenameReplace("new.tmp", "target.txt"), std::error_code());
  EXPECT_FALSE(Exists(work / "new.tmp"));
  EXPECT_EQ(ReadFile(work / "target.txt"), "new");

  // Windows refuses to delete a file with the read-only attribute by a plain DeleteFileW, so
  // Remove has to deal with the attribute itself.
  ASSERT_FALSE(folder.Remove("locked.txt"));
  EXPECT_FALSE(Exists(work / "locked.txt"));

  // A folder is neither removed nor renamed as a file.
  EXPECT_EQ(folder.Remove("sub"), std::errc::is_a_directory);
  // "target.txt" holds "new" from the rename above. The check of its content at the end shows that
  // the refused rename did not touch it.
  EXPECT_EQ(folder.RenameReplace("sub", "target.txt"), std::errc::is_a_directory);
  EXPECT_EQ(folder.Remove("missing.txt"), std::errc::no_such_file_or_directory);
  EXPECT_TRUE(Exists(work / "sub"));
  EXPECT_EQ(ReadFile(work / "target.txt"), "new");
}

TEST(OpenFolderWin32, FileHeldByAnotherProgramStaysWhereItIs) {
  const TempDir work;
  WriteFile(work / "new.tmp", "new");
  WriteFile(work / "target.txt", "old");
  const OpenFolder folder(work.path());
  const win32_files::HeldOpen held(work / "target.txt");
  // Without the hold both calls below would succeed, so the test stops here if the file could not
  // be opened.
  ASSERT_TRUE(held.IsOpen());
  const auto before = Snapshot(work.path());
  // EXPECT_TRUE on an error code means the call failed. Which error it was is left open; what
  // counts is that both files stay as they were.
  EXPECT_TRUE(folder.RenameReplace("new.tmp", "target.txt"));
  EXPECT_TRUE(folder.Remove("target.txt"));
  EXPECT_EQ(Snapshot(work.path()), before);
}

TEST(OpenFolderWin32, ReadOnlyInstallAndNameLengthInUtf16Units) {
  const TempDir work;
  WriteFile(work / "new.tmp", "new");
  OpenFolder folder(work.path());
  {
    InstallStep step(folder);
    ASSERT_FALSE(step.Place({"new.tmp", {}, true, false}, "target.txt"));
    // The step is committed and gone out of scope before the installed file is looked at, so the
    // checks see its final state.
    step.Commit();
  }
  EXPECT_TRUE(IsReadOnly(work / "target.txt"));
  EXPECT_EQ(ReadFile(work / "target.txt"), "new");

  // 255 letters of two UTF-8 bytes each are 255 UTF-16 units: a name that
  // fits, and can be created.
  std::string name;
  // The name comes to 510 bytes in UTF-8 but 255 units in UTF-16. A limit counted in bytes would
  // wrongly turn it away.
  for (int i = 0; i < 255; ++i) {
    name += "\xC3\xB8";  // ø
  }
  EXPECT_EQ(folder.NameMax(), 255u);
  EXPECT_EQ(OpenFolder::NameLength(name), 255u);
  // One more letter makes 256 units, the first length above NameMax.
  EXPECT_EQ(OpenFolder::NameLength(name + "x"), 256u);
  // Wine keeps the name in the host's file system, which counts 255 bytes.
  if (!testing_support::RunningUnderWine()) {
    File file;
    EXPECT_FALSE(folder.CreateExclusive(name, file));
  }
}

// A folder named relative to the current folder renames within itself.
TEST(OpenFolderWin32, RelativeFolderRenamesInItself) {
  const TempDir work;
  const auto sub = work / "sub";
  ASSERT_TRUE(::CreateDirectoryW(platform::Widen(sub).c_str(), nullptr));
  WriteFile(work / "sub/new.tmp", "new");
  WriteFile(work / "sub/target.txt", "old");
  wchar_t previous[MAX_PATH + 1] = {};
  // The current folder belongs to the whole process, so it is saved here and put back before the
  // test ends. Windows also does not remove a folder that is some process's current folder, and
  // `work` is cleaned up on leaving the test.
  ASSERT_NE(::GetCurrentDirectoryW(MAX_PATH + 1, previous), 0u);
  ASSERT_TRUE(::SetCurrentDirectoryW(platform::Widen(work.path()).c_str()));
  {
    // Opened while the current folder is `work`. The new name must be taken relative to the open
    // folder: taken relative to the current one, "target.txt" would land in `work` beside "sub".
    const OpenFolder folder("sub");
    EXPECT_EQ(folder.RenameReplace("new.tmp", "target.txt"), std::error_code());
  }
  ::SetCurrentDirectoryW(previous);
  const std::map<std::string, std::string> expected = {{"target.txt", "new"}};
  EXPECT_EQ(Snapshot(sub), expected);
  // Catches a file that was moved one level up, which the look into "sub" alone would only show as
  // missing.
  EXPECT_EQ(Snapshot(work.path()), (std::map<std::string, std::string>{{"sub", "<folder>"}}));
}

}  // namespace
