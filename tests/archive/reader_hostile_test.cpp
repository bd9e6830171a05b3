// Hostile and broken archives, each a small named file under tests/data
// (made by tests/data/make_hostile.py): every one ends in a plain result or
// in the named error, never in a crash, a hang or a write outside DestDir.

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>

#include "archive/archive_error.h"
#include "archive/archive_reader.h"
#include "reader_fixtures.h"

namespace {

using archive::TArchiveReader;
using reader_test::CopyFixture;
using reader_test::HasTemporaryFiles;
using reader_test::ListTree;
using testing_support::TempDir;

// What an operation on a fixture comes to.
enum class Outcome {
  True,        // TestAll true
  False,       // TestAll false
  Zlib,        // EZCompressionError
  Count,       // ReadDirectory / ExtractAll return normally
  Incomplete,  // EIncompleteZip
  BadZip,      // EBadZipFile
  Premature,   // EFatalUnzipError
};

struct HostileCase {
  const char* fixture;
  Outcome test;
  Outcome read;
  int entries;  // after ReadDirectory
  Outcome extract;
  int extracted;
};

const HostileCase kCases[] = {
    {"good_deflated.zip", Outcome::True, Outcome::Count, 1, Outcome::Count, 1},
    {"good_stored.zip", Outcome::True, Outcome::Count, 1, Outcome::Count, 1},
    {"zip64_records.zip", Outcome::True, Outcome::Count, 1, Outcome::Count, 1},
    {"empty_archive.zip", Outcome::False, Outcome::Count, 0, Outcome::Count, 0},
    {"zero_bytes.zip", Outcome::False, Outcome::Count, 0, Outcome::Count, 0},
    {"ten_bytes.zip", Outcome::Incomplete, Outcome::Count, 0, Outcome::Incomplete, 0},
    {"truncated_half.zip", Outcome::Incomplete, Outcome::Count, 0, Outcome::Incomplete, 0},
    // The flipped byte breaks the Deflate stream itself, so zlib stops
    // before any CRC is compared.
    {"flipped_data_byte.zip", Outcome::Zlib, Outcome::Count, 1, Outcome::Zlib, 0},
    {"bad_crc.zip", Outcome::False, Outcome::Count, 1, Outcome::Count, 0},
    {"size_claimed_smaller.zip", Outcome::False, Outcome::Count, 1, Outcome::Count, 0},
    {"size_claimed_larger.zip", Outcome::False, Outcome::Count, 1, Outcome::Count, 0},
    {"deflate_stream_cut.zip", Outcome::False, Outcome::Count, 1, Outcome::Count, 0},
    {"compressed_size_huge.zip", Outcome::Premature, Outcome::Count, 1, Outcome::Premature, 0},
    // Two central headers share one local header: both local headers are
    // salvaged, and both central headers fill in the first of them.
    {"overlapping_entries.zip", Outcome::True, Outcome::Count, 2, Outcome::Count, 2},
    {"count_65535_one_entry.zip", Outcome::True, Outcome::Count, 1, Outcome::Count, 1},
    {"count_65535_no_entries.zip", Outcome::BadZip, Outcome::BadZip, 0, Outcome::BadZip, 0},
    {"huge_name_length.zip", Outcome::True, Outcome::Count, 1, Outcome::Count, 1},
    {"central_directory_lost.zip", Outcome::True, Outcome::Count, 1, Outcome::Count, 1},
    {"no_headers.zip", Outcome::BadZip, Outcome::BadZip, 0, Outcome::BadZip, 0},
    {"unknown_method.zip", Outcome::False, Outcome::Count, 1, Outcome::Count, 0},
    {"imploded_method.zip", Outcome::False, Outcome::Count, 1, Outcome::Count, 0},
    {"encrypted_flag.zip", Outcome::False, Outcome::Count, 1, Outcome::Count, 0},
    {"aes_marker.zip", Outcome::False, Outcome::Count, 1, Outcome::Count, 0},
    {"bad_time.zip", Outcome::True, Outcome::Count, 1, Outcome::Count, 1},
    {"two_folders_same_name.zip", Outcome::True, Outcome::Count, 2, Outcome::Count, 2},
};

class HostileArchive : public ::testing::TestWithParam<HostileCase> {
 protected:
  void SetUp() override {
    zip_ = CopyFixture(dir_, GetParam().fixture);
    dest_ = dir_ / "dest";
  }

  TempDir dir_;
  std::string zip_;
  std::string dest_;
};

// Runs `op` and says which outcome it came to.
Outcome Classify(const std::function<void()>& op) {
  try {
    op();
  } catch (const archive::EIncompleteZip&) {
    return Outcome::Incomplete;
  } catch (const archive::EBadZipFile&) {
    return Outcome::BadZip;
  } catch (const archive::EFatalUnzipError&) {
    return Outcome::Premature;
  } catch (const archive::EZCompressionError&) {
    return Outcome::Zlib;
  }
  return Outcome::Count;
}

TEST_P(HostileArchive, TestAllGivesTheNamedOutcome) {
  const auto& c = GetParam();
  TArchiveReader reader;
  reader.SetZipName(zip_);
  reader.SetDestDir(dest_);
  bool result = false;
  Outcome got = Classify([&] { result = reader.TestAll(); });
  if (got == Outcome::Count) {
    got = result ? Outcome::True : Outcome::False;
  }
  EXPECT_EQ(got, c.test);
  // The test creates nothing on disk and keeps DestDir.
  EXPECT_EQ(reader.DestDir(), dest_);
  EXPECT_EQ(ListTree(dir_.path()), std::vector<std::string>{c.fixture});
}

TEST_P(HostileArchive, ReadDirectoryGivesTheNamedOutcome) {
  const auto& c = GetParam();
  TArchiveReader reader;
  reader.SetZipName(zip_);
  EXPECT_EQ(Classify([&] { reader.ReadDirectory(); }), c.read);
  EXPECT_EQ(reader.EntryCount(), c.entries);
  if (c.read == Outcome::BadZip) {
    // A directory that cannot be read leaves the reader empty.
    EXPECT_EQ(reader.ZipName(), "");
  }
}

TEST_P(HostileArchive, ExtractAllWritesOnlyCheckedFilesInsideDestDir) {
  const auto& c = GetParam();
  TArchiveReader reader;
  reader.SetZipName(zip_);
  reader.SetDestDir(dest_);
  reader.SetOverwriteMode(archive::OverwriteMode::Always);
  int extracted = -1;
  const Outcome got = Classify([&] { extracted = reader.ExtractAll(); });
  EXPECT_EQ(got, c.extract);
  if (got == Outcome::Count) {
    EXPECT_EQ(extracted, c.extracted);
    EXPECT_EQ(reader.FailedEntries().size(),
              static_cast<std::size_t>(reader.EntryCount() - extracted));
  }
  // Nothing beside the archive and DestDir; no partial or temporary file.
  for (const auto& path : ListTree(dir_.path())) {
    const bool inside = path == c.fixture || path.rfind("dest/", 0) == 0;
    EXPECT_TRUE(inside) << path;
  }
  if (std::filesystem::exists(dest_)) {
    EXPECT_FALSE(HasTemporaryFiles(dest_));
    EXPECT_LE(testing_support::ListFolder(dest_).size(),
              static_cast<std::size_t>(std::max(extracted, 0)));
  }
}

std::string FixtureTestName(const ::testing::TestParamInfo<HostileCase>& param) {
  std::string name = param.param.fixture;
  for (auto& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, HostileArchive, ::testing::ValuesIn(kCases), FixtureTestName);

TEST(HostileArchiveContent, ExtractedFilesHoldTheDecodedBytes) {
  TempDir dir;
  TArchiveReader reader;
  reader.SetZipName(CopyFixture(dir, "two_folders_same_name.zip"));
  reader.SetDestDir(dir / "out");
  reader.SetOverwriteMode(archive::OverwriteMode::Always);
  ASSERT_EQ(reader.ExtractAll(), 2);
  // Both entries land on one path; the later one wins.
  EXPECT_EQ(testing_support::ListFolder(dir / "out"), std::vector<std::string>{"x.txt"});
  EXPECT_EQ(testing_support::ReadFile(dir / "out/x.txt"), "second\n");
}

}  // namespace
