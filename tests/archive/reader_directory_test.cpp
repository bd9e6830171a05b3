// The directory: entry names (OEM form, UTF-8, Unicode path field), Zip64
// records, time normalisation, list errors and reuse while the archive file
// is unchanged.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "archive/archive_error.h"
#include "archive/archive_reader.h"
#include "archive/zip_directory.h"
#include "platform_skips.h"
#include "reader_fixtures.h"

namespace {

namespace fs = std::filesystem;
using archive::TArchiveReader;
using reader_test::CopyFixture;
using testing_support::TempDir;

// Packs a date and time into the 32-bit DOS form: the date in the high half with years counted
// from 1980, the time in the low half with seconds in units of two. 2021 becomes 41, and a
// seconds2 of 29 stands for 58 seconds.
std::uint32_t Dos(unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                  unsigned seconds2) {
  // Nothing is range-checked, which lets the normalisation cases build invalid values: month 13,
  // hour 24, minute 60 and seconds2 30 still fit their bit fields and do not spill into a
  // neighbour. A year before 1980 would wrap, since the subtraction is unsigned.
  return (((year - 1980u) << 9 | month << 5 | day) << 16) | (hour << 11 | minute << 5 | seconds2);
}

// Reads the directory of a copy of `fixture` in `dir`.
void ReadFixture(TArchiveReader& reader, const TempDir& dir, const char* fixture) {
  reader.SetZipName(CopyFixture(dir, fixture));
  reader.ReadDirectory();
}

TEST(ReaderDirectory, EntryFileNameOutsideTheListRaisesListError) {
  TempDir dir;
  TArchiveReader reader;
  ReadFixture(reader, dir, "good_deflated.zip");
  ASSERT_EQ(reader.EntryCount(), 1);
  EXPECT_EQ(reader.EntryFileName(0), "a.txt");
  try {
    // The count is the first index past the end: with one entry, index 0 is valid and 1 must
    // raise. The message is checked as well as the type, hence the try block.
    reader.EntryFileName(reader.EntryCount());
    FAIL() << "no error raised";
  } catch (const archive::EListError& error) {
    EXPECT_STREQ(error.what(), "Index 1 is out of range");
  }
  EXPECT_THROW(reader.EntryFileName(-1), archive::EListError);
  // One family: a caller that catches the archive layer's base catches it.
  EXPECT_THROW(reader.EntryFileName(-1), archive::EArchiveError);
}

TEST(ReaderDirectory, NamesAreDecodedAndCutToTheirFileNamePart) {
  struct Case {
    const char* fixture;
    const char* fileName;
    const char* folderPart;
  };
  // Folder parts are expected with their dots and leading slash intact. The directory reports
  // where a name points; keeping the file inside the destination is left to extraction.
  const Case cases[] = {
      {"names_oem.zip", "Søknad.txt", ""},           {"names_utf8.zip", "Αθήνα.txt", ""},
      {"traversal_backslash.zip", "x", "a/../../"},  {"traversal_absolute.zip", "x", "/abs/"},
      {"traversal_unicode_path.zip", "evil", "../"}, {"two_folders_same_name.zip", "x.txt", "one/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    TempDir dir;
    TArchiveReader reader;
    ReadFixture(reader, dir, c.fixture);
    // At least one, not exactly one: two_folders_same_name.zip holds two entries, and the checks
    // below look at the first.
    ASSERT_GE(reader.EntryCount(), 1);
    EXPECT_EQ(reader.EntryFileName(0), c.fileName);
    EXPECT_EQ(reader.Entries()[0].folderPart, c.folderPart);
  }
}

TEST(ReaderDirectory, OemAndUtf8NamesExtractUnderTheirOwnNames) {
  for (const char* fixture : {"names_oem.zip", "names_utf8.zip"}) {
    TempDir dir;
    TArchiveReader reader;
    reader.SetZipName(CopyFixture(dir, fixture));
    reader.SetDestDir(dir / "out");
    EXPECT_EQ(reader_test::ExtractIntoMadeFolder(reader).outcome,
              archive::ExtractionResult::Outcome::Done);
    // ReadDirectory is not called in this test, so the name asked for here comes from the
    // directory that the extraction itself loaded. The extraction must therefore come first.
    EXPECT_EQ(testing_support::ListFolder(dir / "out"),
              std::vector<std::string>{reader.EntryFileName(0)});
  }
}

TEST(ReaderDirectory, Zip64RecordsStandInForAllOnesFields) {
  TempDir dir;
  TArchiveReader reader;
  ReadFixture(reader, dir, "zip64_records.zip");
  ASSERT_EQ(reader.EntryCount(), 1);
  const auto& entry = reader.Entries()[0];
  // These are the real values; had the Zip64 ones not been taken up, a 32-bit field of all ones
  // would show as 4294967295.
  EXPECT_EQ(entry.uncompressedSize, 1800u);
  EXPECT_EQ(entry.localHeaderOffset, 0u);
  EXPECT_TRUE(reader.TestAll());
  // The end record is examined through a second, direct read of the same file, this time with the
  // default cap.
  archive::ArchiveInput input(dir / "zip64_records.zip");
  const auto end = archive::ReadZipDirectory(input).endCentral;
  EXPECT_TRUE(end.zip64);
  EXPECT_EQ(end.totalEntries, 1u);
}

TEST(ReaderDirectory, EncryptedEntriesAreMarked) {
  for (const char* fixture : {"encrypted_flag.zip", "aes_marker.zip"}) {
    SCOPED_TRACE(fixture);
    TempDir dir;
    TArchiveReader reader;
    ReadFixture(reader, dir, fixture);
    ASSERT_EQ(reader.EntryCount(), 1);
    EXPECT_TRUE(reader.Entries()[0].encrypted);
  }
}

TEST(ReaderDirectory, TimesAreNormalisedWhenRead) {
  TempDir dir;
  TArchiveReader reader;
  ReadFixture(reader, dir, "bad_time.zip");
  ASSERT_EQ(reader.EntryCount(), 1);
  // The last field is in two-second units, so this is 23:59:58.
  EXPECT_EQ(reader.Entries()[0].dosDateTime, Dos(2021, 1, 1, 23, 59, 29));
}

TEST(DosTimeNormalisation, EachFaultIsMendedAndValidValuesStay) {
  struct Case {
    std::uint32_t in;
    std::uint32_t out;
  };
  // The first three cases are valid, two of them at the ends of the range, and must come back
  // unchanged. The next seven break one field and expect the nearest valid value there, the rest
  // untouched. All zero bits mean month 0 and day 0, both raised to 1; all one bits mean year
  // 2107, month 15, hour 31, minute 63 and seconds2 31, each lowered to its limit.
  const Case cases[] = {
      {Dos(2021, 6, 15, 12, 30, 22), Dos(2021, 6, 15, 12, 30, 22)},
      {Dos(1980, 1, 1, 0, 0, 0), Dos(1980, 1, 1, 0, 0, 0)},
      {Dos(2099, 12, 31, 23, 59, 29), Dos(2099, 12, 31, 23, 59, 29)},
      {Dos(2021, 6, 15, 24, 30, 22), Dos(2021, 6, 15, 23, 30, 22)},
      {Dos(2021, 6, 15, 12, 60, 22), Dos(2021, 6, 15, 12, 59, 22)},
      {Dos(2021, 6, 15, 12, 30, 30), Dos(2021, 6, 15, 12, 30, 29)},
      {Dos(2100, 6, 15, 12, 30, 22), Dos(2099, 6, 15, 12, 30, 22)},
      {Dos(2021, 0, 15, 12, 30, 22), Dos(2021, 1, 15, 12, 30, 22)},
      {Dos(2021, 13, 15, 12, 30, 22), Dos(2021, 12, 15, 12, 30, 22)},
      {Dos(2021, 6, 0, 12, 30, 22), Dos(2021, 6, 1, 12, 30, 22)},
      {0x00000000, Dos(1980, 1, 1, 0, 0, 0)},
      {0xFFFFFFFF, Dos(2099, 12, 31, 23, 59, 29)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(archive::NormaliseDosDateTime(c.in), c.out) << std::hex << c.in;
  }
}

// ASSERT_TRUE needs a function returning void. A failure is recorded but leaves this helper alone,
// so the calling test goes on.
void SetMTime(const std::string& path, std::int64_t seconds) {
  ASSERT_TRUE(testing_support::SetLastWriteTime(path, seconds));
}

TEST(ReaderDirectory, HeldDirectoryIsReusedOnlyWhileTheFileIsUnchanged) {
  TempDir dir;
  const std::string zip = dir / "archive.zip";
  // Two archives of the same size whose only entries differ in name.
  fs::copy_file(reader_test::Fixture("traversal_dotdot_only.zip"), zip);
  // A fixed time, so that the rewritten file can be given exactly the same one later.
  SetMTime(zip, 1600000000);
  TArchiveReader reader;
  reader.SetZipName(zip);
  reader.ReadDirectory();
  EXPECT_EQ(reader.EntryFileName(0), "..");

  // Same size, same time: the directory held is taken as current.
  auto bytes = testing_support::ReadFile(zip);
  // The name stands in the local header and again in the central directory. The first match is
  // changed, then the last, so both read "b." and the file keeps its size.
  const auto at = bytes.find("..");
  bytes[at] = 'b';
  bytes[bytes.rfind("..")] = 'b';
  testing_support::WriteFile(zip, bytes);
  // Writing the file gave it a new time; without putting the old one back, the reader would have
  // cause to read again.
  SetMTime(zip, 1600000000);
  reader.ReadDirectory();
  // The file now says "b.", so the old name proves that the held directory was used.
  EXPECT_EQ(reader.EntryFileName(0), "..");

  // A new time: read anew.
  SetMTime(zip, 1600000002);
  reader.ReadDirectory();
  EXPECT_EQ(reader.EntryFileName(0), "b.");
}

TEST(ReaderDirectory, ArchiveReplacedWithinOneSecondIsReadAnew) {
  TempDir dir;
  const std::string zip = dir / "archive.zip";
  fs::copy_file(reader_test::Fixture("good_deflated.zip"), zip);
  TArchiveReader reader;
  reader.SetZipName(zip);
  reader.ReadDirectory();
  ASSERT_EQ(reader.EntryCount(), 1);
  // No time is set here, so both copies may bear the same whole second. The count going from 1 to
  // 2 shows that the replacement was read.
  fs::copy_file(reader_test::Fixture("two_folders_same_name.zip"), zip,
                fs::copy_options::overwrite_existing);
  reader.ReadDirectory();
  EXPECT_EQ(reader.EntryCount(), 2);
}

TEST(ReaderDirectory, NewZipNameForgetsTheDirectory) {
  TempDir dir;
  TArchiveReader reader;
  ReadFixture(reader, dir, "good_deflated.zip");
  ASSERT_EQ(reader.EntryCount(), 1);
  // Setting the name already held keeps the directory; a different name drops it at once, before
  // any read, and other.zip need not exist.
  reader.SetZipName(reader.ZipName());
  EXPECT_EQ(reader.EntryCount(), 1);
  reader.SetZipName(dir / "other.zip");
  EXPECT_EQ(reader.EntryCount(), 0);
}

// File names differ by letter case on Linux: a name in other letters is
// another archive, and it is the one that is read.
TEST(ReaderDirectory, NameInOtherLettersIsAnotherArchive) {
  LOMRE_SKIP_ON_WINDOWS("file names that differ only in letter case");
  TempDir dir;
  fs::copy_file(reader_test::Fixture("good_deflated.zip"), dir / "a.zip");
  fs::copy_file(reader_test::Fixture("empty_archive.zip"), dir / "A.zip");
  TArchiveReader reader;
  reader.SetZipName(dir / "a.zip");
  reader.ReadDirectory();
  ASSERT_EQ(reader.EntryCount(), 1);
  reader.SetZipName(dir / "A.zip");
  // The count is 0 after a mere change of name too, so the stored name is checked before the empty
  // archive is read.
  EXPECT_EQ(reader.ZipName(), dir / "A.zip");
  reader.ReadDirectory();
  EXPECT_EQ(reader.EntryCount(), 0);
}

TEST(ReaderDirectory, MissingArchiveRaisesAPlatformError) {
  TempDir dir;
  TArchiveReader reader;
  reader.SetZipName(dir / "missing.zip");
  EXPECT_THROW(reader.ReadDirectory(), platform::EFileError);
  // TestAll must raise as well, not pass a missing archive as one without entries.
  EXPECT_THROW(reader.TestAll(), std::exception);
}

TEST(ReaderDirectory, IncompleteArchiveIsNotHeldAsEmpty) {
  TempDir dir;
  TArchiveReader reader;
  // Reading the directory of this file does not raise, and the count of 0 looks just like that of
  // an empty archive. The error has to come from TestAll.
  ReadFixture(reader, dir, "ten_bytes.zip");
  EXPECT_EQ(reader.EntryCount(), 0);
  // The test that follows still finds the archive incomplete.
  EXPECT_THROW(reader.TestAll(), archive::EIncompleteZip);
}

}  // namespace
