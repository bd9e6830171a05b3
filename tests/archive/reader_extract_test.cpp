// Extraction through the engine both programs use: hostile entry names stay
// inside DestDir, existing files are replaced only when whole new ones are
// ready, read-only files and links are handled as promised, and a failure
// (a damaged entry, a full disk, a target in the way) leaves the folder
// byte for byte as it was.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "archive/archive_error.h"
#include "archive/archive_reader.h"
#include "folder_snapshot.h"
#include "platform/dos_time.h"
#include "platform/file_system.h"
#include "platform_skips.h"
#include "reader_fixtures.h"
#include "scoped_env.h"
#include "system_values.h"

namespace {

namespace fs = std::filesystem;
using archive::ExtractionResult;
using archive::TArchiveReader;
using reader_test::CopyFixture;
using reader_test::HasTemporaryFiles;
using reader_test::ListTree;
using reader_test::Snapshot;
using Outcome = archive::ExtractionResult::Outcome;
using testing_support::ListFolder;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// 2021-06-15 12:30:44 local time, the time of every fixture entry.
std::int64_t FixtureTime() {
  return *platform::DosDateTimeToUnix((((2021u - 1980u) << 9 | 6u << 5 | 15u) << 16) |
                                      (12u << 11 | 30u << 5 | 22u));
}

std::int64_t MTime(const std::string& path) { return testing_support::LastWriteSecondsOf(path); }

ExtractionResult Extract(const std::string& zip, const std::string& dest) {
  TArchiveReader reader;
  reader.SetZipName(zip);
  reader.SetDestDir(dest);
  return reader.ExtractAllOrNothing();
}

// Only the outcome and the entries behind it, for comparing.
std::pair<Outcome, std::vector<std::string>> Summary(const ExtractionResult& result) {
  return {result.outcome, result.failed};
}

struct TraversalCase {
  const char* fixture;
  const char* created;  // the one file expected in DestDir, or "" for none
  const char* failed;   // the name reported as not extracted, or ""
};

// A name that cannot be created fails the whole open, which then removes
// the folders it made: the tree is as it was.

const TraversalCase kTraversal[] = {
    {"traversal_dotdot.zip", "x", ""},    {"traversal_absolute.zip", "x", ""},
    {"traversal_backslash.zip", "x", ""}, {"traversal_subfolder.zip", "x", ""},
    {"traversal_dot.zip", "", "."},       {"traversal_dotdot_only.zip", "", ".."},
    {"traversal_nul.zip", "", "x?y"},     {"traversal_unicode_path.zip", "evil", ""},
};

class EntryNameTraversal : public ::testing::TestWithParam<TraversalCase> {};

TEST_P(EntryNameTraversal, WritesNothingOutsideDestDir) {
  const auto& c = GetParam();
  TempDir dir;
  fs::create_directory(dir / "zip");
  const std::string zip = dir / (std::string("zip/") + c.fixture);
  fs::copy_file(reader_test::Fixture(c.fixture), zip);
  // DestDir and its parent do not exist yet: both are created.
  const std::string dest = dir / "dest/deeper";

  const auto before = Snapshot(dir.path());
  TArchiveReader reader;
  reader.SetZipName(zip);
  reader.SetDestDir(dest);
  EXPECT_TRUE(reader.TestAll());
  const auto result = reader_test::ExtractIntoMadeFolder(reader);

  const std::string created = c.created;
  std::vector<std::string> expected = {"zip/", std::string("zip/") + c.fixture};
  if (!created.empty()) {
    expected.insert(expected.end(), {"dest/", "dest/deeper/", "dest/deeper/" + created});
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ListTree(dir.path()), expected);
  EXPECT_EQ(result.outcome, created.empty() ? Outcome::TargetFailed : Outcome::Done);
  const std::string failed = c.failed;
  EXPECT_EQ(result.failed,
            failed.empty() ? std::vector<std::string>{} : std::vector<std::string>{failed});
  if (created.empty()) {
    EXPECT_EQ(Snapshot(dir.path()), before);
  }
  EXPECT_FALSE(fs::exists("/abs/x"));
}

INSTANTIATE_TEST_SUITE_P(Names, EntryNameTraversal, ::testing::ValuesIn(kTraversal));

// The folder is the caller's to make: into one that is missing, every
// entry is one that could not be extracted, and nothing is made.
TEST(ExtractionTarget, MissingFolderFailsEveryEntryAndMakesNothing) {
  TempDir dir;
  const std::string zip = CopyFixture(dir, "two_folders_same_name.zip");
  const auto before = Snapshot(dir.path());
  EXPECT_EQ(Summary(Extract(zip, dir / "missing/deeper")),
            Summary({Outcome::TargetFailed, {"x.txt", "x.txt"}}));
  EXPECT_EQ(Snapshot(dir.path()), before);
}

class Extraction : public ::testing::Test {
 protected:
  TempDir dir_;
  std::string dest_ = dir_ / "dest";
  std::string target_ = dir_ / "dest/a.txt";

  void SetUp() override { fs::create_directory(dest_); }
  std::string Zip(const std::string& fixture) { return CopyFixture(dir_, fixture); }
};

TEST_F(Extraction, ReplacesAnExistingFileAndSetsTheEntryTime) {
  WriteFile(target_, "old");
  EXPECT_EQ(Extract(Zip("good_deflated.zip"), dest_).outcome, Outcome::Done);
  EXPECT_EQ(ReadFile(target_).size(), 1800u);
  EXPECT_EQ(MTime(target_), FixtureTime());
  EXPECT_EQ(ListFolder(dest_), std::vector<std::string>{"a.txt"});
}

// New content must not make a private file readable by others.
TEST_F(Extraction, ReplacedFileKeepsItsMode) {
  LOMRE_SKIP_ON_WINDOWS("mode bits");
  for (const auto mode : {fs::perms::owner_read | fs::perms::owner_write,
                          fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::group_write | fs::perms::others_read}) {
    WriteFile(target_, "old");
    fs::permissions(target_, mode);
    EXPECT_EQ(Extract(Zip("good_deflated.zip"), dest_).outcome, Outcome::Done);
    EXPECT_EQ(ReadFile(target_).size(), 1800u);
    EXPECT_EQ(fs::status(target_).permissions(), mode);
  }
}

TEST_F(Extraction, TrailingSlashOnDestDirGivesTheSamePath) {
  EXPECT_EQ(Extract(Zip("good_deflated.zip"), dest_ + "/").outcome, Outcome::Done);
  EXPECT_EQ(ListFolder(dest_), std::vector<std::string>{"a.txt"});
}

TEST_F(Extraction, FailingEntryLeavesTheExistingFileIntact) {
  for (const char* fixture : {"bad_crc.zip", "size_claimed_smaller.zip", "size_claimed_larger.zip",
                              "deflate_stream_cut.zip"}) {
    SCOPED_TRACE(fixture);
    WriteFile(target_, "precious");
    const auto before = Snapshot(dest_);
    EXPECT_EQ(Summary(Extract(Zip(fixture), dest_)), Summary({Outcome::DamagedEntry, {"a.txt"}}));
    EXPECT_EQ(ReadFile(target_), "precious");
    EXPECT_EQ(ListFolder(dest_), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(Snapshot(dest_), before);
  }
}

TEST_F(Extraction, RaisedErrorLeavesTheExistingFileIntact) {
  WriteFile(target_, "precious");
  const auto before = Snapshot(dest_);
  EXPECT_THROW(Extract(Zip("compressed_size_huge.zip"), dest_), archive::EFatalUnzipError);
  EXPECT_EQ(ReadFile(target_), "precious");
  EXPECT_EQ(ListFolder(dest_), std::vector<std::string>{"a.txt"});
  EXPECT_EQ(Snapshot(dest_), before);
}

TEST_F(Extraction, ReadOnlyTargetIsNotReplaced) {
  WriteFile(target_, "kept");
  fs::permissions(target_, fs::perms::owner_read | fs::perms::group_read);
  const auto before = Snapshot(dest_);
  EXPECT_EQ(Summary(Extract(Zip("good_deflated.zip"), dest_)),
            Summary({Outcome::TargetFailed, {"a.txt"}}));
  EXPECT_EQ(ReadFile(target_), "kept");
  EXPECT_FALSE(HasTemporaryFiles(dest_));
  EXPECT_EQ(Snapshot(dest_), before);
}

TEST_F(Extraction, ReadOnlyAttributeClearsEveryWriteBit) {
  EXPECT_EQ(Extract(Zip("readonly_entry.zip"), dest_).outcome, Outcome::Done);
  const auto perms = fs::status(dest_ + "/ro.txt").permissions();
  EXPECT_EQ(perms & (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write),
            fs::perms::none);
  EXPECT_EQ(ReadFile(dest_ + "/ro.txt"), "read only\n");
}

TEST_F(Extraction, LinkAtTheTargetIsReplacedNotFollowed) {
  LOMRE_SKIP_ON_WINDOWS("symbolic links made by the test");
  const std::string outside = dir_ / "outside.txt";
  WriteFile(outside, "outside");
  fs::create_symlink(outside, target_);
  EXPECT_EQ(Extract(Zip("good_deflated.zip"), dest_).outcome, Outcome::Done);
  EXPECT_FALSE(fs::is_symlink(target_));
  EXPECT_EQ(ReadFile(target_).size(), 1800u);
  EXPECT_EQ(ReadFile(outside), "outside");
}

TEST_F(Extraction, DanglingLinkAtTheTargetIsReplaced) {
  LOMRE_SKIP_ON_WINDOWS("symbolic links made by the test");
  fs::create_symlink(dir_ / "nowhere/file", target_);
  EXPECT_EQ(Extract(Zip("good_deflated.zip"), dest_).outcome, Outcome::Done);
  EXPECT_FALSE(fs::is_symlink(target_));
  EXPECT_FALSE(fs::exists(dir_ / "nowhere"));
}

TEST_F(Extraction, FolderInTheWayIsNotExtractedAndNothingIsLeft) {
  fs::create_directory(target_);
  const auto before = Snapshot(dest_);
  EXPECT_EQ(Summary(Extract(Zip("good_deflated.zip"), dest_)),
            Summary({Outcome::TargetFailed, {"a.txt"}}));
  EXPECT_TRUE(fs::is_directory(target_));
  EXPECT_FALSE(HasTemporaryFiles(dest_));
  EXPECT_EQ(Snapshot(dest_), before);
}

TEST_F(Extraction, BadTimeIsNormalisedBeforeItIsSet) {
  EXPECT_EQ(Extract(Zip("bad_time.zip"), dest_).outcome, Outcome::Done);
  // 2021-01-01 23:59:58 local time.
  const std::uint32_t dos =
      (((2021u - 1980u) << 9 | 1u << 5 | 1u) << 16) | (23u << 11 | 59u << 5 | 29u);
  EXPECT_EQ(MTime(target_), *platform::DosDateTimeToUnix(dos));
}

// All or nothing: the small file, though it was written whole, is not put
// in place either.
TEST(ExtractionLimits, FullDiskRaisesAndRemovesThePartialFile) {
  LOMRE_SKIP_ON_WINDOWS("fork and a file size limit (setrlimit)");
  TempDir dir;
  const std::string small = dir / "small.txt";
  const std::string big = dir / "big.bin";
  WriteFile(small, "small\n");
  WriteFile(big, testing_support::RandomBytes(std::size_t{512} * 1024));
  const std::string zip = dir / "two.zip";
  // "zip" stores names in the order given: the small file is extracted first.
  ASSERT_EQ(testing_support::RunProcess({"zip", "-q", "-j", zip, small, big}).exitCode, 0);
  const std::string dest = dir / "dest";
  fs::create_directory(dest);
  WriteFile(dest + "/small.txt", "old small\n");
  const auto before = Snapshot(dest);

  // A file-size limit makes writes beyond 64 KiB fail as a full disk does.
  const int code = testing_support::RunInChild([&] {
    if (!testing_support::LimitFileSize(std::uint64_t{64} * 1024)) {
      return 3;
    }
    try {
      Extract(zip, dest);
    } catch (const archive::ECantWriteUCF& error) {
      return std::string(error.what()) == "Cant write uncompressed file" ? 0 : 2;
    }
    return 1;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ListFolder(dest), std::vector<std::string>{"small.txt"});
  EXPECT_EQ(ReadFile(dest + "/small.txt"), "old small\n");
  EXPECT_EQ(Snapshot(dest), before);
}

TEST(ExtractionLimits, FolderWithoutWriteAccessExtractsNothingAndSaysSo) {
  LOMRE_SKIP_ON_WINDOWS("another user");
  TempDir dir;
  const std::string zip = CopyFixture(dir, "good_deflated.zip");
  const std::string dest = dir / "locked";
  fs::create_directory(dest);
  fs::permissions(dest, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                            fs::perms::group_exec | fs::perms::others_read |
                            fs::perms::others_exec);
  // Root ignores permission bits, so the probe runs as an unprivileged user.
  const int code = testing_support::RunInChild([&] {
    if (!testing_support::BecomeNobody()) {
      return 3;
    }
    return Summary(Extract(zip, dest)) == Summary({Outcome::TargetFailed, {"a.txt"}}) ? 0 : 1;
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(ListFolder(dest).empty());
}

// The little-endian number in the four bytes at `offset` of `bytes`.
std::uint32_t Word(const std::string& bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) {
    value = value << 8 | static_cast<unsigned char>(bytes.at(offset + i));
  }
  return value;
}

void PatchWord(std::string& bytes, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    bytes.at(offset + i) = static_cast<char>(value >> (8 * i) & 0xFF);
  }
}

// A large entry is read and inflated on the calling thread; with more than
// one thread its output is checksummed and written on a second one. A
// damaged entry, or a disk that fills, fails the open either way and leaves
// the folder as it was; a whole one comes out the same.
TEST(ExtractionOfALargeEntry, FailsAndChangesNothingWithOneThreadOrTwo) {
  LOMRE_SKIP_ON_WINDOWS("fork and a file size limit (setrlimit)");
  TempDir dir;
  const std::string data = testing_support::RandomBytes(std::size_t{1536} * 1024, 5) +
                           std::string(std::size_t{1} << 20, 'x');
  WriteFile(dir / "big.bin", data);
  const std::string made = dir / "made.zip";
  ASSERT_EQ(testing_support::RunProcess({"zip", "-q", "-j", made, dir / "big.bin"}).exitCode, 0);
  const std::string whole = ReadFile(made);
  // One entry: its local header at 0, its central header where the end
  // record (the last 22 bytes, no comment) says.
  ASSERT_EQ(whole.compare(0, 4, "PK\x03\x04"), 0);
  ASSERT_EQ(whole.compare(whole.size() - 22, 4, "PK\x05\x06"), 0);
  const std::uint32_t central = Word(whole, whole.size() - 6);
  // Changes the same field (its offset in the local header) in both headers.
  const auto patched = [&](std::size_t localOffset,
                           const std::function<std::uint32_t(std::uint32_t)>& change) {
    std::string bytes = whole;
    PatchWord(bytes, localOffset, change(Word(whole, localOffset)));
    PatchWord(bytes, central + localOffset + 2, change(Word(whole, central + localOffset + 2)));
    return bytes;
  };
  const auto result = [](Outcome outcome) { return static_cast<int>(outcome); };
  constexpr int kDiskFull = 90;
  struct Case {
    const char* label;
    std::string zip;
    std::uint64_t fileSizeLimit;  // 0: none
    int expected;                 // an Outcome, or kDiskFull
  };
  const Case cases[] = {
      {"whole", whole, 0, result(Outcome::Done)},
      {"CRC-32 that does not match", patched(14, [](std::uint32_t v) { return v ^ 1U; }), 0,
       result(Outcome::DamagedEntry)},
      {"stream cut short", patched(18, [](std::uint32_t v) { return v - 100000; }), 0,
       result(Outcome::DamagedEntry)},
      {"size claimed larger", patched(22, [](std::uint32_t v) { return v + 1; }), 0,
       result(Outcome::DamagedEntry)},
      {"disk full halfway", whole, std::uint64_t{1} << 20, kDiskFull},
  };
  for (const auto& c : cases) {
    for (const char* threads : {"1", "2"}) {
      SCOPED_TRACE(std::string(c.label) + ", LOMRE_THREADS=" + threads);
      const std::string zip = dir / "big.zip";
      WriteFile(zip, c.zip);
      const std::string dest = dir / "dest";
      fs::remove_all(dest);
      fs::create_directory(dest);
      WriteFile(dest + "/big.bin", "precious");
      const auto before = testing_support::SnapshotOf(dest);
      const int got = testing_support::RunInChild([&] {
        if (c.fileSizeLimit != 0 && !testing_support::LimitFileSize(c.fileSizeLimit)) {
          return 91;
        }
        testing_support::SetEnvVar("LOMRE_THREADS", threads);
        try {
          const auto extracted = Extract(zip, dest);
          return extracted.failed == std::vector<std::string>{} ||
                         extracted.failed == std::vector<std::string>{"big.bin"}
                     ? static_cast<int>(extracted.outcome)
                     : 92;
        } catch (const archive::ECantWriteUCF&) {
          return kDiskFull;
        }
      });
      EXPECT_EQ(got, c.expected);
      if (c.expected == result(Outcome::Done)) {
        EXPECT_TRUE(ReadFile(dest + "/big.bin") == data);
        EXPECT_EQ(ListFolder(dest), std::vector<std::string>{"big.bin"});
      } else {
        EXPECT_TRUE(testing_support::SnapshotOf(dest) == before) << "the folder changed";
      }
    }
  }
}

// Entries above 1 MiB are decoded as they are read, so progress comes in
// chunks whatever the thread count.
TEST(ExtractionProgress, ReportsEveryChunkUpToTheTotal) {
  LOMRE_SKIP_LINUX_PEER();
  TempDir dir;
  const std::string data = dir / "data.bin";
  WriteFile(data, testing_support::RandomBytes(std::size_t{1200} * 1024));
  const std::string zip = dir / "data.zip";
  ASSERT_EQ(testing_support::RunProcess({"zip", "-q", "-j", "-0", zip, data}).exitCode, 0);
  TArchiveReader reader;
  reader.SetZipName(zip);
  reader.SetDestDir(dir / "out");
  std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
  reader.SetProgress(
      [&](std::uint64_t done, std::uint64_t total) { calls.emplace_back(done, total); });
  EXPECT_EQ(reader_test::ExtractIntoMadeFolder(reader).outcome, Outcome::Done);
  ASSERT_GE(calls.size(), 7u);  // 1200 KiB in chunks of 32 KiB
  EXPECT_EQ(calls.back().first, calls.back().second);
  EXPECT_EQ(calls.back().second, 1200u * 1024u);
  for (std::size_t i = 1; i < calls.size(); ++i) {
    EXPECT_GT(calls[i].first, calls[i - 1].first);
  }
}

}  // namespace
