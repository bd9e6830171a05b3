// The all-or-nothing promise of an extraction against a folder that fails
// on purpose: every operation the extraction asks of its target folder
// (check a target, stage a file, write it, close it, put it in place) fails
// in turn with a full disk, a failing medium and a refused access, at the
// first, a middle and the last of its calls. The extraction must say it
// failed, never that it was done, and leave the folder as it was: the files
// staged so far gone, the files placed so far back where they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "archive/archive_error.h"
#include "archive/archive_input.h"
#include "archive/archive_reader.h"
#include "archive/folder_extraction.h"
#include "archive/open_target_folder.h"
#include "fault_devices.h"
#include "folder_snapshot.h"
#include "platform/open_folder.h"
#include "test_support.h"
#include "writer_fixtures.h"

namespace {

using archive::ExtractionResult;
using Operation = testing_support::FolderFault::Operation;
using testing_support::FailingFolder;
using testing_support::FolderFault;
using testing_support::ReadFile;
using testing_support::SnapshotOf;
using testing_support::TempDir;
using testing_support::WriteFile;

// Larger than the extraction decodes on a worker, so it is inflated on the
// calling thread, and written on a second one when there are two.
constexpr std::size_t kBigSize = std::size_t{1536} * 1024;

class ExtractionFaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::MakeFolder(dir_ / "src");
    const std::vector<std::string> names = {"a.txt", "big.bin", "c.txt"};
    contents_ = {std::string(5000, 'a') + "the first entry\n",
                 testing_support::RandomBytes(kBigSize, 3), "the last entry\n"};
    std::vector<std::string> files;
    for (std::size_t i = 0; i < names.size(); ++i) {
      files.push_back(dir_ / ("src/" + names[i]));
      WriteFile(files.back(), contents_[i]);
    }
    const archive::PackResult packed = writer_test::PackToFile(zip_, files);
    ASSERT_EQ(packed.entries.size(), names.size());
    ASSERT_TRUE(packed.skipped.empty());
    FreshFolder();
  }

  // The folder extracted into, afresh: two targets are there already, and
  // big.bin is a new name.
  void FreshFolder() const {
    std::filesystem::remove_all(dest_);
    testing_support::MakeFolder(dest_);
    WriteFile(dest_ + "/a.txt", "the old a.txt");
    WriteFile(dest_ + "/c.txt", "the old c.txt");
    WriteFile(dest_ + "/other.txt", "not in the archive");
  }

  // Extracts the archive into the folder through one that fails at
  // `fault`. Sets `raised` to the error that the extraction raised, if any.
  ExtractionResult Extract(const FolderFault& fault, unsigned threads, bool& metFault,
                           std::optional<archive::ECantWriteUCF>& raised) const {
    archive::TArchiveReader reader;
    reader.SetZipName(zip_);
    reader.ReadDirectory();
    archive::ArchiveInput input(zip_);
    platform::OpenFolder open(dest_);
    archive::OpenTargetFolder real(open);
    FailingFolder failing(real, fault);
    ExtractionResult result;
    try {
      result = archive::ExtractAllOrNothing(input, reader.Entries(), failing, {}, threads);
    } catch (const archive::ECantWriteUCF& error) {
      raised = error;
    }
    metFault = failing.Failed();
    return result;
  }

  TempDir dir_;
  std::string dest_ = dir_ / "dest";
  std::string zip_ = dir_ / "three.zip";
  std::vector<std::string> contents_;
};

// The folder that fails nowhere hands everything on: the extraction is done.
TEST_F(ExtractionFaultsTest, WithoutAFaultEveryFileIsInPlace) {
  for (const unsigned threads : {1U, 2U}) {
    SCOPED_TRACE(threads);
    bool met = true;
    std::optional<archive::ECantWriteUCF> raised;
    const ExtractionResult result = Extract({}, threads, met, raised);
    EXPECT_FALSE(raised.has_value());
    EXPECT_FALSE(met);
    EXPECT_EQ(result.outcome, ExtractionResult::Outcome::Done);
    EXPECT_EQ(ReadFile(dest_ + "/a.txt"), contents_[0]);
    EXPECT_TRUE(ReadFile(dest_ + "/big.bin") == contents_[1]);
    EXPECT_EQ(ReadFile(dest_ + "/c.txt"), contents_[2]);
    EXPECT_EQ(testing_support::ListFolder(dest_),
              (std::vector<std::string>{"a.txt", "big.bin", "c.txt", "other.txt"}));
  }
}

TEST_F(ExtractionFaultsTest, EveryOperationFailingLeavesTheFolderAsItWas) {
  const std::uint64_t first = contents_[0].size();
  const std::uint64_t total = first + contents_[1].size() + contents_[2].size();
  struct Row {
    const char* stage;
    Operation at;
    std::uint64_t byteOrCall;
    const char* failed;  // the entry named, with one thread
  };
  const std::vector<Row> rows = {
      {"check of the first target", Operation::CheckName, 0, "a.txt"},
      {"check of the new name", Operation::CheckName, 1, "big.bin"},
      {"check of the last target", Operation::CheckName, 2, "c.txt"},
      {"first staged file", Operation::Stage, 0, "a.txt"},
      {"second staged file", Operation::Stage, 1, "big.bin"},
      {"last staged file", Operation::Stage, 2, "c.txt"},
      {"first byte", Operation::Write, 0, "a.txt"},
      {"inside the first file", Operation::Write, first / 2, "a.txt"},
      {"inside the large file", Operation::Write, first + (kBigSize / 3 * 2), "big.bin"},
      {"last byte", Operation::Write, total - 1, "c.txt"},
      {"close of the first file", Operation::Finish, 0, "a.txt"},
      {"close of the large file", Operation::Finish, 1, "big.bin"},
      {"close of the last file", Operation::Finish, 2, "c.txt"},
      {"placing the first file", Operation::Place, 0, "a.txt"},
      {"placing the new name, after one swap", Operation::Place, 1, "big.bin"},
      {"placing the last file, after two", Operation::Place, 2, "c.txt"},
  };
  const std::vector<std::string> names = {"a.txt", "big.bin", "c.txt"};
  for (const Row& row : rows) {
    for (const int error : {ENOSPC, EIO, EACCES}) {
      for (const unsigned threads : {1U, 2U}) {
        FreshFolder();
        const auto before = SnapshotOf(dest_);
        SCOPED_TRACE(std::string(row.stage) + ", " +
                     std::error_code(error, std::generic_category()).message() + ", " +
                     std::to_string(threads) + " thread(s)");
        FolderFault fault{row.at, 0, 0, error};
        (row.at == Operation::Write ? fault.byte : fault.call) = row.byteOrCall;
        bool met = false;
        std::optional<archive::ECantWriteUCF> raised;
        const ExtractionResult result = Extract(fault, threads, met, raised);
        EXPECT_TRUE(met) << "the fault was never reached";
        // A write or a close that fails is raised with its cause; a target
        // that cannot be checked, staged or placed is the outcome.
        std::string named;
        if (row.at == Operation::Write || row.at == Operation::Finish) {
          EXPECT_TRUE(raised.has_value()) << "the failed write was not raised";
          if (raised) {
            EXPECT_EQ(raised->code(), std::error_code(error, std::generic_category()));
            named = raised->path();
          }
        } else {
          EXPECT_FALSE(raised.has_value());
          EXPECT_EQ(result.outcome, ExtractionResult::Outcome::TargetFailed);
          EXPECT_EQ(result.failed.size(), 1U);
          named = result.failed.empty() ? std::string() : result.failed.front();
        }
        // With two threads the small files are written and closed beside
        // the large one, so which of them meets the fault first may vary.
        if (threads == 1 || (row.at != Operation::Write && row.at != Operation::Finish)) {
          EXPECT_EQ(named, row.failed);
        } else {
          EXPECT_TRUE(std::find(names.begin(), names.end(), named) != names.end()) << named;
        }
        EXPECT_EQ(SnapshotOf(dest_), before);
      }
    }
  }
}

}  // namespace
