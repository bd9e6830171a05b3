// The one opening path of a container: each way it can stop names its
// stage, and opening, checking and listing a container all hand back what
// it found, so none of them can read a container another one refuses.
#include "jobs/container_archive.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "crypto/crypt_component.h"
#include "faulty_crypt.h"
#include "folder_snapshot.h"
#include "job_texts.h"
#include "jobs/check_job.h"
#include "jobs/decrypt_job.h"
#include "jobs/encrypt_job.h"
#include "jobs/list_job.h"
#include "test_support.h"

using jobs::FailureKind;
using jobs::JobOutcome;
using jobs::JobResult;
using jobs::JobServices;
using jobs::OpenStage;
using testing_support::FaultPlan;
using testing_support::FaultyCrypt;
using testing_support::SnapshotOf;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

class ContainerArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(work_ / "a.txt", "alpha");
    WriteFile(work_ / "b.txt", "beta");
    ASSERT_EQ(jobs::EncryptFiles("pw", (work_ / "a.txt") + ";" + (work_ / "b.txt"), sealed_, false)
                  .outcome,
              JobOutcome::Done);
    // A container whose archive holds no entry: its bytes decrypt, its
    // directory reads, and it still proves nothing about the password.
    WriteFile(work_ / "empty.zip", std::string("PK\x05\x06", 4) + std::string(18, '\0'));
    Seal(work_ / "empty.zip", empty_);
    // A container of bytes that are no archive at all.
    WriteFile(work_ / "text.txt", "no archive in here, only words\n");
    Seal(work_ / "text.txt", text_);
  }

  // Seals `plain` as it is, not packed into an archive.
  static void Seal(const std::string& plain, const std::string& container) {
    auto crypt = jobs::MakeCryptComponent({});
    ASSERT_TRUE(crypt);
    crypt->SetContainerPassword("pw");
    const std::string bytes = testing_support::ReadFile(plain);
    auto stream = crypt->OpenEncryptStream(container);
    stream->Write(bytes.data(), bytes.size());
    stream->Commit();
  }

  TempDir work_;
  std::string sealed_ = work_ / "ab.orvlomre";
  std::string empty_ = work_ / "empty.orvlomre";
  std::string text_ = work_ / "text.orvlomre";
};

TEST_F(ContainerArchiveTest, EachFailureNamesItsStageAndEveryJobReportsItTable) {
  const std::string damaged = job_texts::kDamaged;
  const auto plain = [] { return JobServices{}; };
  const auto noCipher = [] {
    JobServices services;
    services.cryptFactory = [] { return std::unique_ptr<crypto::ICryptComponent>(); };
    return services;
  };
  const auto unreadable = [] {
    FaultPlan plan;
    plan.unreadable = {{0, UINT64_MAX}};
    JobServices services;
    services.cryptFactory = FaultyCrypt::Factory(plan);
    return services;
  };
  const struct {
    const char* name;
    std::string container;
    std::string password;
    std::function<JobServices()> services;
    OpenStage stage;
    JobOutcome outcome;
    FailureKind kind;
    std::string detail;  // empty: the cipher's own text, which is not empty
  } cases[] = {
      {"opened", sealed_, "pw", plain, OpenStage::Opened, JobOutcome::Done, FailureKind::None, ""},
      {"no cipher", sealed_, "pw", noCipher, OpenStage::CipherMissing,
       JobOutcome::CipherUnavailable, FailureKind::CipherUnavailable,
       job_texts::kCipherUnavailable},
      {"wrong password", sealed_, "PW", plain, OpenStage::Container, JobOutcome::Failed,
       FailureKind::WrongPassword, ""},
      {"no container", work_ / "missing.orvlomre", "pw", plain, OpenStage::Container,
       JobOutcome::Failed, FailureKind::CannotRead, ""},
      {"no archive in it", text_, "pw", plain, OpenStage::Directory, JobOutcome::Failed,
       FailureKind::WrongPassword, damaged},
      {"no entry in it", empty_, "pw", plain, OpenStage::Directory, JobOutcome::Failed,
       FailureKind::WrongPassword, damaged},
      {"archive unreadable", sealed_, "pw", unreadable, OpenStage::Directory, JobOutcome::Failed,
       FailureKind::CannotRead, damaged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const JobServices services = c.services();
    jobs::ContainerArchive opened;
    const jobs::OpenResult open =
        jobs::OpenContainerArchive(c.password, c.container, services, opened);
    EXPECT_EQ(open.stage, c.stage);
    EXPECT_EQ(open.result.outcome, c.outcome);
    EXPECT_EQ(open.result.failure.kind, c.kind);
    if (c.stage == OpenStage::Opened) {
      EXPECT_TRUE(open.result.detail.empty());
      EXPECT_EQ(opened.reader.EntryCount(), 2);
      continue;
    }
    if (c.detail.empty()) {
      EXPECT_FALSE(open.result.detail.empty());
    } else {
      EXPECT_EQ(open.result.detail, c.detail);
    }
    if (c.kind != FailureKind::CipherUnavailable) {
      EXPECT_EQ(open.result.failure.file, c.container);
    }

    // Every job that reads a container stops where the opening stopped,
    // with its words, and the opening job makes no folder for the files.
    const auto before = SnapshotOf(work_.path());
    const auto same = [&](const JobResult& got) {
      EXPECT_EQ(got.outcome, open.result.outcome);
      EXPECT_EQ(got.detail, open.result.detail);
      EXPECT_EQ(got.failure.kind, open.result.failure.kind);
      EXPECT_EQ(got.failure.file, open.result.failure.file);
      EXPECT_EQ(got.failure.code, open.result.failure.code);
    };
    same(jobs::TestContainer(c.password, c.container, services));
    std::string listing;
    same(jobs::ListContainer(c.password, c.container, listing, services));
    EXPECT_EQ(listing, "");
    same(jobs::DecryptToFolder(c.password, c.container, work_ / "new/folder", false, services));
    EXPECT_EQ(SnapshotOf(work_.path()), before);
  }
}

}  // namespace
