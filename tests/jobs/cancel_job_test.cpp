// A job whose caller asks it to stop: it stops at its next progress report,
// says "Avbrutt." and leaves the target folder and an existing target as
// they were, whenever in the run the question is answered yes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "fake_prompts.h"
#include "folder_snapshot.h"
#include "job_texts.h"
#include "jobs/decrypt_job.h"
#include "jobs/encrypt_job.h"
#include "test_support.h"

namespace {

using jobs::JobOutcome;
using jobs::JobServices;
using testing_support::FakePrompts;
using testing_support::RandomBytes;
using testing_support::SnapshotOf;
using testing_support::TempDir;
using testing_support::WriteFile;

const std::string kPassword = "Hemmelig passord";

// Services that answer "stop" at the report numbered `stopAt` (1 is the
// first), and count the reports that came.
struct StoppingServices {
  explicit StoppingServices(int stopAtReport) : stopAt(stopAtReport) {
    services.prompts = &prompts;
    services.progress = [this](std::uint64_t, std::uint64_t) { ++reports; };
    services.cancelRequested = [this] { return reports >= stopAt; };
  }
  int stopAt;
  int reports = 0;
  FakePrompts prompts;
  JobServices services;
};

class CancelJobTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    WriteFile(source, RandomBytes(std::size_t{6} << 20) + std::string(1 << 20, 'a'));
  }
  TempDir dir;
  std::string source = dir / "stor.bin";
};

TEST_P(CancelJobTest, SealLeavesTheFolderAndTheOldContainerAsTheyWere) {
  const std::string target = dir / "stor.bin.orvlomre";
  WriteFile(target, "den gamle containeren");
  const auto before = SnapshotOf(dir.path());
  StoppingServices stopping(GetParam());
  const jobs::JobResult result =
      jobs::EncryptFile(kPassword, source, target, true, stopping.services);
  EXPECT_EQ(result.outcome, JobOutcome::Cancelled);
  EXPECT_EQ(stopping.reports, GetParam()) << "the job went on after it was asked to stop";
  EXPECT_EQ(stopping.prompts.Messages(), std::vector<std::string>{job_texts::kCancelled});
  EXPECT_EQ(SnapshotOf(dir.path()), before);
}

TEST_P(CancelJobTest, OpenLeavesTheFolderAsItWasAndRemovesTheFoldersItMade) {
  const std::string container = dir / "stor.orvlomre";
  ASSERT_EQ(jobs::EncryptFile(kPassword, source, container, false).outcome, JobOutcome::Done);
  const std::string folder = dir / "inn";
  ASSERT_EQ(testing_support::MakeFolder(folder), 0);
  WriteFile(folder + "/stor.bin", "den gamle filen");
  // The folder's own time changes as the staged files come and go; what it
  // holds does not.
  const auto before = SnapshotOf(folder);
  for (const std::string& into : {folder, folder + "/ny/mappe"}) {
    StoppingServices stopping(GetParam());
    const jobs::JobResult result =
        jobs::DecryptToFolder(kPassword, container, into, false, stopping.services);
    EXPECT_EQ(result.outcome, JobOutcome::Cancelled) << into;
    EXPECT_EQ(stopping.reports, GetParam()) << into;
    EXPECT_EQ(SnapshotOf(folder), before) << into;
  }
}

// The first report, and one well inside the run.
INSTANTIATE_TEST_SUITE_P(AtReport, CancelJobTest, ::testing::Values(1, 4));

TEST(CancelJobServicesTest, NoQuestionMeansTheJobRunsToItsEnd) {
  TempDir dir;
  WriteFile(dir / "a.txt", "innhold");
  JobServices services;
  int reports = 0;
  services.progress = [&reports](std::uint64_t, std::uint64_t) { ++reports; };
  EXPECT_EQ(
      jobs::EncryptFile(kPassword, dir / "a.txt", dir / "a.orvlomre", false, services).outcome,
      JobOutcome::Done);
  EXPECT_GT(reports, 0);
}

}  // namespace
