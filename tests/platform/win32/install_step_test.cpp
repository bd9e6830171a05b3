// The install step on Windows, where every old file is kept under a backup
// name: a commit leaves only the new files, and a failure in the middle (a
// target another program holds open) or an undo puts every old file back.
#include "platform/install_step.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "win32_files.h"

namespace {

using platform::InstallStep;
using platform::OpenFolder;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;
using win32_files::IsReadOnly;
using win32_files::Snapshot;

// A file the test wrote under a temporary name, as the step takes it.
InstallStep::Staged Staged(const std::string& name, bool readOnly = false) {
  return {name, {}, readOnly, false};
}

struct Move {
  std::string from;
  std::string to;
};

class InstallStepWin32 : public ::testing::Test {
 protected:
  // Old files a.txt, b.txt and a read-only d.txt; new files under temporary
  // names for a.txt, new.txt, b.txt and d.txt.
  void SetUp() override {
    WriteFile(work_ / "a.txt", "old a");
    WriteFile(work_ / "b.txt", "old b");
    WriteFile(work_ / "d.txt", "old d");
    ASSERT_TRUE(
        ::SetFileAttributesW(platform::Widen(work_ / "d.txt").c_str(), FILE_ATTRIBUTE_READONLY));
    WriteFile(work_ / ".t1", "new a");
    WriteFile(work_ / ".t2", "new n");
    WriteFile(work_ / ".t3", "new b");
    WriteFile(work_ / ".t4", "new d");
  }
  const std::vector<Move> moves_ = {
      {".t1", "a.txt"}, {".t2", "new.txt"}, {".t3", "b.txt"}, {".t4", "d.txt"}};
  TempDir work_;
};

TEST_F(InstallStepWin32, CommitLeavesOnlyTheNewFiles) {
  OpenFolder folder(work_.path());
  {
    InstallStep step(folder);
    for (const auto& move : moves_) {
      ASSERT_FALSE(step.Place(Staged(move.from, move.to == "d.txt"), move.to)) << move.to;
    }
    step.Commit();
  }
  const std::map<std::string, std::string> expected = {
      {"a.txt", "new a"}, {"b.txt", "new b"}, {"d.txt", "new d (read-only)"}, {"new.txt", "new n"}};
  EXPECT_EQ(Snapshot(work_.path()), expected);
}

TEST_F(InstallStepWin32, UndoAfterAnyNumberOfFilesPutsEveryOldFileBack) {
  for (std::size_t placed = 0; placed <= moves_.size(); ++placed) {
    const auto before = Snapshot(work_.path());
    OpenFolder folder(work_.path());
    InstallStep step(folder);
    for (std::size_t i = 0; i < placed; ++i) {
      ASSERT_FALSE(step.Place(Staged(moves_[i].from), moves_[i].to)) << moves_[i].to;
    }
    step.Undo();
    EXPECT_EQ(Snapshot(work_.path()), before) << "after " << placed << " files";
  }
}

TEST_F(InstallStepWin32, TargetHeldOpenByAnotherProgramUndoesEverything) {
  const auto before = Snapshot(work_.path());
  OpenFolder folder(work_.path());
  {
    // The third target is open in a program that shares nothing: it cannot
    // be renamed aside.
    const win32_files::HeldOpen held(work_ / "b.txt");
    ASSERT_TRUE(held.IsOpen());
    InstallStep step(folder);
    ASSERT_FALSE(step.Place(Staged(moves_[0].from), moves_[0].to));
    ASSERT_FALSE(step.Place(Staged(moves_[1].from), moves_[1].to));
    EXPECT_EQ(step.Place(Staged(moves_[2].from), moves_[2].to), std::errc::device_or_resource_busy);
    step.Undo();
  }
  EXPECT_EQ(Snapshot(work_.path()), before);
}

TEST_F(InstallStepWin32, DestructorUndoesWhatWasNotCommitted) {
  const auto before = Snapshot(work_.path());
  OpenFolder folder(work_.path());
  {
    InstallStep step(folder);
    for (const auto& move : moves_) {
      ASSERT_FALSE(step.Place(Staged(move.from), move.to));
    }
  }
  EXPECT_EQ(Snapshot(work_.path()), before);
}

TEST_F(InstallStepWin32, FolderAtATargetFailsThePlace) {
  ASSERT_TRUE(::CreateDirectoryW(platform::Widen(work_ / "sub").c_str(), nullptr));
  const auto before = Snapshot(work_.path());
  OpenFolder folder(work_.path());
  InstallStep step(folder);
  EXPECT_EQ(step.Place(Staged(".t1"), "sub"), std::errc::is_a_directory);
  step.Undo();
  EXPECT_EQ(Snapshot(work_.path()), before);
  EXPECT_FALSE(IsReadOnly(work_ / "a.txt"));
  EXPECT_EQ(ReadFile(work_ / "a.txt"), "old a");
}

}  // namespace
