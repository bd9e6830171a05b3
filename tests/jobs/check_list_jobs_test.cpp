// The checking and listing jobs in process: what they hand back to their
// caller (outcome, listing, progress) where the command line only shows an
// exit code.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "jobs/check_job.h"
#include "jobs/encrypt_job.h"
#include "jobs/list_job.h"
#include "test_support.h"

using jobs::JobOutcome;
using jobs::JobServices;
using testing_support::ListFolder;
using testing_support::RandomBytes;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

class CheckListJobsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(work_ / "a.txt", "alpha");
    WriteFile(work_ / "b.bin", RandomBytes(700000, 4));
    ASSERT_EQ(jobs::EncryptFiles("pw", (work_ / "a.txt") + ";" + (work_ / "b.bin"),
                                 work_ / "ab.orvlomre", false)
                  .outcome,
              JobOutcome::Done);
  }
  TempDir work_;
};

TEST_F(CheckListJobsTest, CipherUnavailable) {
  JobServices services;
  services.cryptFactory = [] { return std::unique_ptr<crypto::ICryptComponent>(); };
  EXPECT_EQ(jobs::TestContainer("pw", work_ / "ab.orvlomre", services).outcome,
            JobOutcome::CipherUnavailable);
  std::string listing = "left over";
  EXPECT_EQ(jobs::ListContainer("pw", work_ / "ab.orvlomre", listing, services).outcome,
            JobOutcome::CipherUnavailable);
  EXPECT_EQ(listing, "");
}

// Checking reports its way through every compressed byte; listing reads the
// directory only, and says so by reporting nothing.
TEST_F(CheckListJobsTest, ProgressOfCheckingAndListing) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> reports;
  JobServices services;
  services.progress = [&reports](std::uint64_t done, std::uint64_t total) {
    reports.emplace_back(done, total);
  };
  ASSERT_EQ(jobs::TestContainer("pw", work_ / "ab.orvlomre", services).outcome, JobOutcome::Done);
  ASSERT_FALSE(reports.empty());
  const std::uint64_t total = reports.back().second;
  EXPECT_GT(total, 700000U);  // random bytes do not compress
  EXPECT_EQ(reports.back().first, total);
  for (std::size_t i = 1; i < reports.size(); ++i) {
    EXPECT_LE(reports[i - 1].first, reports[i].first);
    EXPECT_EQ(reports[i].second, total);
  }

  reports.clear();
  std::string listing;
  ASSERT_EQ(jobs::ListContainer("pw", work_ / "ab.orvlomre", listing, services).outcome,
            JobOutcome::Done);
  EXPECT_TRUE(reports.empty());
  ASSERT_EQ(listing.find("5\t"), 0U) << listing;
  EXPECT_NE(listing.find("\ta.txt\n700000\t"), std::string::npos) << listing;
  EXPECT_EQ(listing.substr(listing.size() - 7), "\tb.bin\n");
}

// A wrong password gives no listing at all, not a partial one.
TEST_F(CheckListJobsTest, WrongPasswordListsNothing) {
  std::string listing = "left over";
  EXPECT_EQ(jobs::ListContainer("PW", work_ / "ab.orvlomre", listing).outcome, JobOutcome::Failed);
  EXPECT_EQ(listing, "");
  EXPECT_EQ(jobs::TestContainer("PW", work_ / "ab.orvlomre").outcome, JobOutcome::Failed);
  EXPECT_EQ(ListFolder(work_.path()), (std::vector<std::string>{"a.txt", "ab.orvlomre", "b.bin"}));
}

}  // namespace
