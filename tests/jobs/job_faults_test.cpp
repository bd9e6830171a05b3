// A full disk and an unreadable medium at every stage of a seal and an
// open, made in-process: the jobs take a cipher component whose container
// stream stops taking bytes at a chosen offset of the archive, or whose
// decrypting view cannot read a chosen stretch of it. Each case checks what
// the job makes of the failure and that nothing on disk changed. (What only
// a process can show, a file-size limit, a full tmpfs, a signal, another
// user, stays with the tests that run lomre.)
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/zip_format.h"
#include "crypto/cipher_errors.h"
#include "fault_devices.h"
#include "faulty_crypt.h"
#include "folder_snapshot.h"
#include "jobs/check_job.h"
#include "jobs/decrypt_job.h"
#include "jobs/encrypt_job.h"
#include "jobs/job_messages.h"
#include "jobs/list_job.h"
#include "platform/file_handle.h"
#include "scoped_env.h"
#include "system_values.h"
#include "test_support.h"
#include "tmpdir_test.h"

using jobs::JobOutcome;
using jobs::JobResult;
using testing_support::FaultPlan;
using testing_support::FaultyCrypt;
using testing_support::RandomBytes;
using testing_support::SnapshotOf;
using testing_support::WriteFile;

namespace {

// Where the parts of an archive lie, entry by entry.
struct Layout {
  struct Entry {
    std::uint64_t header = 0;  // offset of the local header
    std::uint64_t data = 0;    // offset of the first byte of data
    std::uint64_t size = 0;    // compressed size
  };
  std::vector<Entry> entries;
  std::uint64_t directory = 0;  // offset of the central directory
  std::uint64_t end = 0;        // offset of the end record
  std::uint64_t size = 0;
};

std::uint16_t Le16(const std::string& bytes, std::uint64_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    static_cast<unsigned char>(bytes[at + 1]) << 8);
}

Layout LayoutOf(const std::string& archiveBytes) {
  testing_support::MemorySource source(archiveBytes);
  archive::TArchiveReader reader;
  reader.SetSource(&source);
  reader.ReadDirectory();
  Layout layout;
  for (const auto& entry : reader.Entries()) {
    // The local header: 30 fixed bytes, then the name and the extra field.
    const std::uint64_t h = entry.localHeaderOffset;
    layout.entries.push_back({h, h + 30 + Le16(archiveBytes, h + 26) + Le16(archiveBytes, h + 28),
                              entry.compressedSize});
  }
  // The end record is the last thing in an archive without a comment.
  const std::size_t endAt = archiveBytes.rfind(std::string("PK\x05\x06", 4));
  const std::optional<archive::TEndCentral> end =
      endAt == std::string::npos
          ? std::nullopt
          : archive::zip::DecodeEndRecord(std::string_view(archiveBytes).substr(endAt));
  if (!end) {
    throw std::runtime_error("the sealed archive has no end record");
  }
  layout.directory = end->centralDirectoryOffset;
  layout.end = layout.directory + end->centralDirectorySize;
  layout.size = archiveBytes.size();
  return layout;
}

// The spool holds 1 MiB of an entry's data in memory; the rest of
// "big.bin", which does not compress, goes to its unnamed file.
constexpr std::uint64_t kBigSize = std::uint64_t{3} << 20;
constexpr std::uint64_t kPastSpoolMemory = std::uint64_t{2} << 20;

class JobFaultsTest : public testing_support::TmpdirTest {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(work_ / "src");
    WriteFile(work_ / "src/a.txt", std::string(5000, 'a') + "the first entry\n");
    WriteFile(work_ / "src/big.bin", RandomBytes(kBigSize, 7));
    WriteFile(work_ / "src/c.txt", "the last entry\n");
    files_ = work_ / "src/a.txt;" + (work_ / "src/big.bin;") + (work_ / "src/c.txt");
  }

  // Seals the sources into `container` through a component with `plan`.
  JobResult Seal(const std::string& container, FaultPlan plan) const {
    jobs::JobServices services;
    services.cryptFactory = FaultyCrypt::Factory(std::move(plan));
    return jobs::EncryptFiles("pw", files_, container, false, services);
  }

  // Seals the sources without a fault; the layout of the archive inside.
  Layout SealClean(const std::string& container) const {
    FaultPlan plan;
    plan.archiveBytes = std::make_shared<std::string>();
    const JobResult sealed = Seal(container, plan);
    EXPECT_EQ(sealed.outcome, JobOutcome::Done) << sealed.detail;
    return LayoutOf(*plan.archiveBytes);
  }

  // What the scratch folder holds. A folder's own time is left out: making
  // and removing a temporary file in it changes that, and nothing else.
  testing_support::FolderSnapshot State() const {
    testing_support::FolderSnapshot state = SnapshotOf(work_.path());
    for (auto& [path, item] : state) {
      if (item.kind == "folder") {
        item.mtimeNs = 0;
      }
    }
    return state;
  }

  testing_support::ScopedTmpdir tmpdir_{tmp_.path()};
  std::string files_;
};

// ------------------------------------------------------------------ sealing

// The container takes the archive up to a stage and then no more (or
// takes all of it and cannot be committed): the job fails with the text
// the cipher's stream gives for that error, the old container is kept, and
// no temporary file or spool is left.
TEST_F(JobFaultsTest, SealFailsAtEveryStageAndChangesNothing) {
  const Layout layout = SealClean(work_ / "clean.orvlomre");
  ASSERT_EQ(layout.entries.size(), 3U);
  ASSERT_GT(layout.entries[1].size, kPastSpoolMemory) << "big.bin must spill from the spool";
  const auto& e = layout.entries;

  std::filesystem::create_directories(work_ / "out");
  const std::string target = work_ / "out/sealed.orvlomre";
  WriteFile(target, "the old container");
  const std::string noRoom = crypto::NoRoomText(target);
  const std::string cannotWrite = "Kan ikke skrive filen " + target;

  struct Case {
    const char* stage;
    std::optional<std::uint64_t> limit;  // bytes the container takes
    int error;
    std::optional<int> commitError;
    std::string detail;
  };
  std::vector<Case> cases = {
      {"first local header", 0, ENOSPC, {}, noRoom},
      {"first entry's data", e[0].data + 1, ENOSPC, {}, noRoom},
      {"second local header", e[1].header + 4, ENOSPC, {}, noRoom},
      {"spilled entry's data, drained from the spool",
       e[1].data + kPastSpoolMemory,
       ENOSPC,
       {},
       noRoom},
      {"last entry's data", e[2].data + 1, ENOSPC, {}, noRoom},
      {"central directory", layout.directory + 10, ENOSPC, {}, noRoom},
      {"end record", layout.end + 4, ENOSPC, {}, noRoom},
      {"last byte of the archive", layout.size - 1, ENOSPC, {}, noRoom},
      {"spilled entry's data, file-size limit", e[1].data + kPastSpoolMemory, EFBIG, {}, noRoom},
      {"first entry's data, write error", e[0].data + 1, EIO, {}, cannotWrite},
      {"central directory, write error", layout.directory + 10, EIO, {}, cannotWrite},
      {"commit, disk full", {}, 0, ENOSPC, noRoom},
      {"commit, write error", {}, 0, EIO, cannotWrite},
  };
  if (const auto quota = testing_support::QuotaExceededError()) {
    cases.push_back({"second local header, quota used up", e[1].header + 4, *quota, {}, noRoom});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stage);
    const auto before = State();
    FaultPlan plan;
    plan.writeLimit = c.limit;
    plan.writeError = c.error;
    plan.commitError = c.commitError;
    const JobResult result = Seal(target, plan);
    EXPECT_EQ(result.outcome, JobOutcome::Failed);
    EXPECT_EQ(result.detail, c.detail);
    EXPECT_EQ(State(), before);
  }
}

// ------------------------------------------------------------------ opening

// A stretch of the container cannot be read. Where the job reads it while
// it reads the directory (the archive's last 64 KiB: the end record, the
// directory, the last small entry), the container counts as damaged; where
// it reads it while extracting, the error is raised to the caller (the
// batch's exit code 1), as a full disk is. Either way the folder is as it
// was, a folder the open made is gone, and no temporary file is left.
TEST_F(JobFaultsTest, OpenFailsAtEveryStageAndChangesNothing) {
  const std::string container = work_ / "sealed.orvlomre";
  const Layout layout = SealClean(container);
  ASSERT_EQ(layout.entries.size(), 3U);
  ASSERT_GT(layout.entries[2].header + (std::uint64_t{64} << 10), layout.size)
      << "c.txt must lie in the stretch read with the directory";
  const auto& e = layout.entries;

  std::filesystem::create_directories(work_ / "open");
  WriteFile(work_ / "open/a.txt", "the old a.txt");
  WriteFile(work_ / "open/other.txt", "not in the container");
  const std::string damaged = jobs::JoinLines({jobs::kArchiveDamaged, jobs::kArchiveDamagedAdvice});

  enum class Expect { Damaged, ReadErrorRaised };
  struct Case {
    const char* stage;
    std::uint64_t from;
    std::uint64_t to;
    Expect expect;
  };
  const std::vector<Case> cases = {
      {"end record", layout.end, layout.size, Expect::Damaged},
      {"central directory", layout.directory, layout.directory + 1, Expect::Damaged},
      {"last entry's local header", e[2].header, e[2].header + 1, Expect::Damaged},
      {"first local header", 0, 1, Expect::ReadErrorRaised},
      {"first entry's data", e[0].data + 100, e[0].data + 101, Expect::ReadErrorRaised},
      {"second local header", e[1].header + 4, e[1].header + 5, Expect::ReadErrorRaised},
      {"second entry's data, halfway", e[1].data + e[1].size / 2, e[1].data + e[1].size / 2 + 1,
       Expect::ReadErrorRaised},
      {"second entry's last byte, in the last 64 KiB", e[1].data + e[1].size - 1,
       e[1].data + e[1].size, Expect::Damaged},
  };
  for (const bool newFolder : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.stage) + (newFolder ? ", into a new folder" : ""));
      const std::string folder = newFolder ? work_ / "new/inner" : work_ / "open";
      const auto before = State();
      FaultPlan plan;
      plan.unreadable = {{c.from, c.to}};
      jobs::JobServices services;
      services.cryptFactory = FaultyCrypt::Factory(plan);
      if (c.expect == Expect::Damaged) {
        const JobResult result = jobs::DecryptToFolder("pw", container, folder, false, services);
        EXPECT_EQ(result.outcome, JobOutcome::Failed);
        EXPECT_EQ(result.detail, damaged);
      } else {
        try {
          jobs::DecryptToFolder("pw", container, folder, false, services);
          ADD_FAILURE() << "the read error was not raised";
        } catch (const platform::EFileError& error) {
          EXPECT_EQ(error.code(), std::error_code(EIO, std::generic_category()));
        }
      }
      EXPECT_EQ(State(), before);
    }
  }
}

// The checking and the listing jobs read the same container with the same
// faults: where the directory cannot be read both say the container is
// damaged; where only entry data cannot be read the listing, which needs
// the directory alone, is whole, and the check raises the read error to the
// caller. Neither writes anything.
TEST_F(JobFaultsTest, CheckAndListAtEveryStageWriteNothing) {
  const std::string container = work_ / "sealed.orvlomre";
  const Layout layout = SealClean(container);
  ASSERT_EQ(layout.entries.size(), 3U);
  const auto& e = layout.entries;
  const std::string damaged = jobs::JoinLines({jobs::kArchiveDamaged, jobs::kArchiveDamagedAdvice});
  std::string wholeListing;
  ASSERT_EQ(jobs::ListContainer("pw", container, wholeListing).outcome, JobOutcome::Done);

  struct Case {
    const char* stage;
    std::uint64_t from;
    std::uint64_t to;
    bool directoryLost;
  };
  const std::vector<Case> cases = {
      {"end record", layout.end, layout.size, true},
      {"central directory", layout.directory, layout.directory + 1, true},
      {"first local header", 0, 1, false},
      {"second entry's data, halfway", e[1].data + e[1].size / 2, e[1].data + e[1].size / 2 + 1,
       false},
  };
  const auto before = State();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stage);
    FaultPlan plan;
    plan.unreadable = {{c.from, c.to}};
    jobs::JobServices services;
    services.cryptFactory = FaultyCrypt::Factory(plan);
    std::string listing;
    const JobResult listed = jobs::ListContainer("pw", container, listing, services);
    if (c.directoryLost) {
      EXPECT_EQ(listed.outcome, JobOutcome::Failed);
      EXPECT_EQ(listed.detail, damaged);
      const JobResult checked = jobs::TestContainer("pw", container, services);
      EXPECT_EQ(checked.outcome, JobOutcome::Failed);
      EXPECT_EQ(checked.detail, damaged);
    } else {
      EXPECT_EQ(listed.outcome, JobOutcome::Done) << listed.detail;
      EXPECT_EQ(listing, wholeListing);
      try {
        jobs::TestContainer("pw", container, services);
        ADD_FAILURE() << "the read error was not raised";
      } catch (const platform::EFileError& error) {
        EXPECT_EQ(error.code(), std::error_code(EIO, std::generic_category()));
      }
    }
  }
  EXPECT_EQ(State(), before);
}

// The same container opens when nothing fails: the faults above are the
// only reason those opens failed.
TEST_F(JobFaultsTest, WithoutAFaultTheSameContainerOpens) {
  const std::string container = work_ / "sealed.orvlomre";
  SealClean(container);
  jobs::JobServices services;
  services.cryptFactory = FaultyCrypt::Factory({});
  const JobResult result = jobs::DecryptToFolder("pw", container, work_ / "open", false, services);
  ASSERT_EQ(result.outcome, JobOutcome::Done) << result.detail;
  EXPECT_EQ(testing_support::ReadFile(work_ / "open/big.bin"), RandomBytes(kBigSize, 7));
}

}  // namespace
