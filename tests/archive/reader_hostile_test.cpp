// Hostile and broken archives, each a small named file under tests/data
// (made by tests/data/make_hostile.py): every one ends in a plain result or
// in the named error, never in a crash, a hang or a write outside DestDir.
// The opens run the engine both programs use; one that does not succeed
// leaves the target folder byte for byte as it was.

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "archive/archive_error.h"
#include "archive/archive_reader.h"
#include "reader_fixtures.h"

namespace {

using archive::TArchiveReader;
using reader_test::CopyFixture;
using reader_test::HasTemporaryFiles;
using reader_test::ListTree;
using reader_test::Snapshot;
using testing_support::TempDir;
using testing_support::WriteFile;

// What an operation on a fixture comes to.
enum class Outcome {
  True,        // TestAll true
  False,       // TestAll false
  Zlib,        // EZCompressionError
  Count,       // ReadDirectory returns normally
  Incomplete,  // EIncompleteZip
  BadZip,      // EBadZipFile
  Premature,   // EFatalUnzipError
  Done,        // ExtractAllOrNothing: every entry is in place
  Damaged,     // ExtractAllOrNothing: an entry did not decode; nothing changed
};

struct HostileCase {
  const char* fixture;
  Outcome test;
  Outcome read;
  int entries;  // after ReadDirectory
  Outcome open;
  int files;  // files the open puts in place
};

const HostileCase kCases[] = {
    {"good_deflated.zip", Outcome::True, Outcome::Count, 1, Outcome::Done, 1},
    {"good_stored.zip", Outcome::True, Outcome::Count, 1, Outcome::Done, 1},
    {"zip64_records.zip", Outcome::True, Outcome::Count, 1, Outcome::Done, 1},
    {"empty_archive.zip", Outcome::False, Outcome::Count, 0, Outcome::Done, 0},
    {"zero_bytes.zip", Outcome::False, Outcome::Count, 0, Outcome::Done, 0},
    {"ten_bytes.zip", Outcome::Incomplete, Outcome::Count, 0, Outcome::Incomplete, 0},
    {"truncated_half.zip", Outcome::Incomplete, Outcome::Count, 0, Outcome::Incomplete, 0},
    // The flipped byte breaks the Deflate stream itself, so zlib stops
    // before any CRC is compared.
    {"flipped_data_byte.zip", Outcome::Zlib, Outcome::Count, 1, Outcome::Zlib, 0},
    {"bad_crc.zip", Outcome::False, Outcome::Count, 1, Outcome::Damaged, 0},
    {"size_claimed_smaller.zip", Outcome::False, Outcome::Count, 1, Outcome::Damaged, 0},
    {"size_claimed_larger.zip", Outcome::False, Outcome::Count, 1, Outcome::Damaged, 0},
    {"deflate_stream_cut.zip", Outcome::False, Outcome::Count, 1, Outcome::Damaged, 0},
    {"compressed_size_huge.zip", Outcome::Premature, Outcome::Count, 1, Outcome::Premature, 0},
    // Two central headers share one local header: both local headers are
    // salvaged, and both central headers fill in the first of them: one
    // file.
    {"overlapping_entries.zip", Outcome::True, Outcome::Count, 2, Outcome::Done, 1},
    {"count_65535_one_entry.zip", Outcome::True, Outcome::Count, 1, Outcome::Done, 1},
    {"count_65535_no_entries.zip", Outcome::BadZip, Outcome::BadZip, 0, Outcome::BadZip, 0},
    {"huge_name_length.zip", Outcome::True, Outcome::Count, 1, Outcome::Done, 1},
    {"central_directory_lost.zip", Outcome::True, Outcome::Count, 1, Outcome::Done, 1},
    {"no_headers.zip", Outcome::BadZip, Outcome::BadZip, 0, Outcome::BadZip, 0},
    {"unknown_method.zip", Outcome::False, Outcome::Count, 1, Outcome::Damaged, 0},
    {"imploded_method.zip", Outcome::False, Outcome::Count, 1, Outcome::Damaged, 0},
    {"encrypted_flag.zip", Outcome::False, Outcome::Count, 1, Outcome::Damaged, 0},
    {"aes_marker.zip", Outcome::False, Outcome::Count, 1, Outcome::Damaged, 0},
    {"bad_time.zip", Outcome::True, Outcome::Count, 1, Outcome::Done, 1},
    // Both entries land on one name; the later one wins.
    {"two_folders_same_name.zip", Outcome::True, Outcome::Count, 2, Outcome::Done, 1},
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

// Opens into a folder that holds files of the entries' names and one more,
// and into a folder that does not exist yet: either every entry's file
// holds what the entry decodes to, or the folder is byte for byte as it was
// (and a folder made for the open is gone again).
TEST_P(HostileArchive, OpenPutsEveryEntryInPlaceOrChangesNothing) {
  const auto& c = GetParam();
  for (const bool existing : {true, false}) {
    SCOPED_TRACE(existing ? "folder with files" : "new folder");
    TempDir dir;
    const std::string zip = CopyFixture(dir, c.fixture);
    const std::string dest = dir / "dest";
    std::map<std::string, std::string> kept;
    if (existing) {
      std::filesystem::create_directory(dest);
      kept = {{"a.txt", "precious a\n"}, {"x.txt", "precious x\n"}, {"keep.txt", "unrelated\n"}};
      for (const auto& [name, bytes] : kept) {
        WriteFile(dest + "/" + name, bytes);
      }
    }
    const auto before = Snapshot(dir.path());

    TArchiveReader reader;
    reader.SetZipName(zip);
    reader.SetDestDir(dest);
    archive::ExtractionResult result;
    Outcome got = Classify([&] { result = reader_test::ExtractIntoMadeFolder(reader); });
    if (got == Outcome::Count) {
      switch (result.outcome) {
        case archive::ExtractionResult::Outcome::Done:
          got = Outcome::Done;
          break;
        case archive::ExtractionResult::Outcome::DamagedEntry:
          got = Outcome::Damaged;
          break;
        case archive::ExtractionResult::Outcome::TargetFailed:
          got = Outcome::Count;
          break;
      }
    }
    EXPECT_EQ(got, c.open);
    if (got != Outcome::Done) {
      EXPECT_EQ(Snapshot(dir.path()), before);
      if (got == Outcome::Damaged) {
        EXPECT_FALSE(result.failed.empty());
      }
      continue;
    }
    EXPECT_TRUE(result.failed.empty());
    const auto decoded = reader_test::DecodedEntries(zip);
    EXPECT_EQ(decoded.size(), static_cast<std::size_t>(c.files));
    auto expected = kept;
    for (const auto& [name, bytes] : decoded) {
      expected[name] = bytes;
    }
    std::vector<std::string> names;
    for (const auto& [name, bytes] : expected) {
      names.push_back(name);
      EXPECT_EQ(testing_support::ReadFile(dest + "/" + name), bytes) << name;
    }
    // Nothing beside the archive and DestDir; no partial or temporary file.
    EXPECT_EQ(testing_support::ListFolder(dest), names);
    for (const auto& path : ListTree(dir.path())) {
      const bool inside = path == c.fixture || path.rfind("dest/", 0) == 0;
      EXPECT_TRUE(inside) << path;
    }
    EXPECT_FALSE(HasTemporaryFiles(dest));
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
  ASSERT_EQ(reader_test::ExtractIntoMadeFolder(reader).outcome,
            archive::ExtractionResult::Outcome::Done);
  // Both entries land on one path; the later one wins.
  EXPECT_EQ(testing_support::ListFolder(dir / "out"), std::vector<std::string>{"x.txt"});
  EXPECT_EQ(testing_support::ReadFile(dir / "out/x.txt"), "second\n");
}

}  // namespace
