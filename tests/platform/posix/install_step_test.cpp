// The install step, with RENAME_EXCHANGE and without it: placed files can be
// put back until the commit, a failure part way leaves the old files whole
// under their names, and a commit leaves nothing but the new files.
#include "platform/install_step.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "test_support.h"

namespace {

using testing_support::ListFolder;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// Names and what each holds: bytes of a file, "->target" of a link,
// "<folder>", with the inode, so a file put back is the same file.
std::map<std::string, std::string> State(const std::string& folder) {
  std::map<std::string, std::string> state;
  for (const auto& name : ListFolder(folder)) {
    const std::string path = folder + "/" + name;
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0);
    std::string what;
    if (S_ISLNK(st.st_mode)) {
      what = "->" + std::filesystem::read_symlink(path).string();
    } else if (S_ISDIR(st.st_mode)) {
      what = "<folder>";
    } else {
      what = ReadFile(path);
    }
    state[name] =
        what + " #" + std::to_string(st.st_ino) + " mode " + std::to_string(st.st_mode & 07777);
  }
  return state;
}

struct Move {
  std::string from;
  std::string to;
};

// The file under `name` in `folder` as the step takes it: known by its
// device and number.
platform::InstallStep::Staged StagedAs(const std::string& folder, const std::string& name) {
  platform::InstallStep::Staged staged{name, {}, false, false};
  struct stat st {};
  EXPECT_EQ(::lstat((folder + "/" + name).c_str(), &st), 0);
  staged.id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  return staged;
}

class InstallStepTest : public ::testing::TestWithParam<bool> {
 protected:
  // A folder holding old files a.txt and b.txt, a link c.txt to a file
  // outside, and new files under temporary names for a.txt, c.txt, new.txt,
  // b.txt and a.txt again (a later entry of the same name wins).
  std::string Prepare() {
    const std::string folder = work_ / "folder";
    std::filesystem::create_directories(folder);
    WriteFile(folder + "/a.txt", "old a");
    WriteFile(folder + "/b.txt", "old b");
    WriteFile(work_ / "outside.txt", "outside");
    std::filesystem::create_symlink(work_ / "outside.txt", folder + "/c.txt");
    for (const auto& [name, bytes] :
         std::vector<std::pair<std::string, std::string>>{{".t1", "new a"},
                                                          {".t2", "new c"},
                                                          {".t3", "new n"},
                                                          {".t4", "new b"},
                                                          {".t5", "newer a"}}) {
      WriteFile(folder + "/" + name, bytes);
    }
    return folder;
  }
  // The folder as an undone step leaves it: as `before`. Without a swap the
  // new file of a replaced target is dropped; only the old names matter.
  void ExpectUndone(std::map<std::string, std::string> before,
                    std::map<std::string, std::string> after) const {
    if (GetParam()) {
      for (const auto& move : moves_) {
        before.erase(move.from);
        after.erase(move.from);
      }
    }
    EXPECT_EQ(after, before);
  }

  const std::vector<Move> moves_ = {
      {".t1", "a.txt"}, {".t2", "c.txt"}, {".t3", "new.txt"}, {".t4", "b.txt"}, {".t5", "a.txt"}};
  TempDir work_;
};

TEST_P(InstallStepTest, CommitLeavesOnlyTheNewFiles) {
  const std::string folder = Prepare();
  {
    platform::OpenFolder open(folder);
    platform::InstallStep step(open, GetParam());
    for (const auto& move : moves_) {
      const std::error_code error = step.Place(StagedAs(folder, move.from), move.to);
      ASSERT_FALSE(error) << move.to << ": " << error.message();
    }
    step.Commit();
  }
  EXPECT_EQ(ListFolder(folder), (std::vector<std::string>{"a.txt", "b.txt", "c.txt", "new.txt"}));
  EXPECT_EQ(ReadFile(folder + "/a.txt"), "newer a");
  EXPECT_EQ(ReadFile(folder + "/b.txt"), "new b");
  EXPECT_FALSE(std::filesystem::is_symlink(folder + "/c.txt"));
  EXPECT_EQ(ReadFile(folder + "/c.txt"), "new c");
  EXPECT_EQ(ReadFile(folder + "/new.txt"), "new n");
  EXPECT_EQ(ReadFile(work_ / "outside.txt"), "outside");
}

// Undone after each number of placed files, by Undo() and by the
// destructor: every old file is back, the same file as before, the new
// name is gone, and no backup name is left.
TEST_P(InstallStepTest, UndoAfterAnyNumberOfFilesPutsEveryOldFileBack) {
  for (std::size_t placed = 0; placed <= moves_.size(); ++placed) {
    for (const bool byDestructor : {false, true}) {
      SCOPED_TRACE(std::to_string(placed) + (byDestructor ? " destructor" : " Undo()"));
      const std::string folder = Prepare();
      const auto before = State(folder);
      {
        platform::OpenFolder open(folder);
        platform::InstallStep step(open, GetParam());
        for (std::size_t i = 0; i < placed; ++i) {
          const std::error_code error = step.Place(StagedAs(folder, moves_[i].from), moves_[i].to);
          ASSERT_FALSE(error) << error.message();
        }
        if (!byDestructor) {
          step.Undo();
          step.Commit();  // nothing left to commit
        }
      }
      ExpectUndone(before, State(folder));
      EXPECT_EQ(ReadFile(work_ / "outside.txt"), "outside");
      std::filesystem::remove_all(folder);
    }
  }
}

// A folder at a target is never swapped out: the step fails there, and
// undoing it puts the files placed before back.
TEST_P(InstallStepTest, FolderAtATargetFailsThePlace) {
  const std::string folder = Prepare();
  std::filesystem::remove(folder + "/b.txt");
  std::filesystem::create_directory(folder + "/b.txt");
  WriteFile(folder + "/b.txt/inside", "inside");
  const auto before = State(folder);
  {
    platform::OpenFolder open(folder);
    platform::InstallStep step(open, GetParam());
    for (const auto& move : moves_) {
      if (move.to == "b.txt") {
        EXPECT_EQ(step.Place(StagedAs(folder, move.from), move.to), std::errc::is_a_directory);
        break;
      }
      ASSERT_FALSE(step.Place(StagedAs(folder, move.from), move.to));
    }
    step.Undo();
  }
  ExpectUndone(before, State(folder));
  EXPECT_EQ(ReadFile(folder + "/b.txt/inside"), "inside");
}

INSTANTIATE_TEST_SUITE_P(RenameFlags, InstallStepTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return param.param ? std::string("WithoutExchange")
                                              : std::string("WithExchange");
                         });

}  // namespace
