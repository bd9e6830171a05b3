// Tests of packing: the list, skipped files, progress and failures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "archive/archive_error.h"
#include "archive/name_encoding.h"
#include "platform/dos_time.h"
#include "platform/file_handle.h"
#include "platform/file_system.h"
#include "platform_skips.h"
#include "system_values.h"
#include "test_support.h"
#include "writer_fixtures.h"
#include "writer_zip_view.h"

namespace {

using archive::PackResult;
using archive::PackSettings;
using testing_support::ReadFile;
using testing_support::RunInChild;
using testing_support::TempDir;
using testing_support::WriteFile;
using writer_test::EntryNames;
using writer_test::PackFiles;
using writer_test::PackToFile;
using writer_test::ReadRawArchive;
using writer_test::Reason;

// The 110 bytes are a 30-byte local header and the 5-byte name (35), 2 bytes of Deflate data (37),
// a 46-byte central header and the name again (88), and the 22-byte end record. The fixed offsets
// below, and the directory size of 51 at offset 37, follow from this sum, so another file name or
// any extra field shifts them all.
TEST(WriterPack, OneEmptyFileGivesThe110ByteArchive) {
  TempDir dir;
  WriteFile(dir / "a.txt", "");
  const std::int64_t when = 1718446831;  // 2024-06-15, a summer day
  ASSERT_TRUE(testing_support::SetLastWriteTime(dir / "a.txt", when));
  ASSERT_EQ(PackFiles(dir / "out.zip", {dir / "a.txt"}), 1U);

  const std::string bytes = ReadFile(dir / "out.zip");
  ASSERT_EQ(bytes.size(), 110U);
  // The expected time comes from the platform's converter, so this checks which value lands in
  // both headers and not the conversion itself. DOS times count in steps of two seconds, so the
  // odd second in this timestamp cannot be stored exactly.
  const std::uint32_t dos = platform::UnixToDosDateTime(when);
  const auto raw = ReadRawArchive(dir / "out.zip");
  ASSERT_EQ(raw.entries.size(), 1U);
  const auto& local = raw.entries[0].local;
  const auto& localFrame = raw.entries[0].localFrame;
  EXPECT_EQ(localFrame.signature, archive::kLocalHeaderSignature);
  EXPECT_EQ(local.versionNeeded, 20);
  EXPECT_EQ(local.flags, 0);
  EXPECT_EQ(local.method, 8);
  EXPECT_EQ(local.dosDateTime, dos);
  EXPECT_EQ(local.crc32, 0U);
  EXPECT_EQ(local.compressedSize, 2U);
  EXPECT_EQ(local.uncompressedSize, 0U);
  EXPECT_EQ(localFrame.nameLength, 5);
  EXPECT_EQ(localFrame.extraLength, 0);
  EXPECT_EQ(raw.entries[0].localName, "a.txt");
  // The length 2 has to be given because the second byte is zero; built from the bare literal, the
  // string would end after "\x03". The method stays 8 (Deflate) even for an empty file, which is
  // why there are two bytes of data where a stored entry would have none.
  EXPECT_EQ(bytes.substr(35, 2), std::string("\x03\x00", 2));  // empty Deflate stream

  const auto& central = raw.entries[0].central;
  const auto& centralFrame = raw.entries[0].centralFrame;
  EXPECT_EQ(bytes.substr(37, 4), "PK\x01\x02");
  EXPECT_EQ(central.versionMadeBy, 0x002D);
  EXPECT_EQ(central.versionNeeded, 20);
  EXPECT_EQ(central.flags, 0);
  EXPECT_EQ(central.method, 8);
  EXPECT_EQ(central.dosDateTime, dos);
  EXPECT_EQ(central.crc32, 0U);
  EXPECT_EQ(central.compressedSize, 2U);
  EXPECT_EQ(central.uncompressedSize, 0U);
  EXPECT_EQ(centralFrame.extraLength, 0);
  EXPECT_EQ(centralFrame.commentLength, 0);
  EXPECT_EQ(central.diskNumberStart, 0);
  EXPECT_EQ(central.internalAttributes, 0);
  EXPECT_EQ(central.externalAttributes, 0x20U);
  EXPECT_EQ(central.localHeaderOffset, 0U);
  EXPECT_EQ(raw.entries[0].centralName, "a.txt");

  EXPECT_EQ(raw.endSignature, archive::kEndCentralSignature);
  EXPECT_EQ(raw.end.thisDisk, 0);
  EXPECT_EQ(raw.end.centralDirectoryDisk, 0);
  EXPECT_EQ(raw.end.entriesOnDisk, 1);
  EXPECT_EQ(raw.end.totalEntries, 1);
  EXPECT_EQ(raw.end.centralDirectorySize, 51U);
  EXPECT_EQ(raw.end.centralDirectoryOffset, 37U);
  EXPECT_TRUE(raw.end.comment.empty());
  EXPECT_FALSE(raw.zip64);
}

TEST(WriterPack, ArchiveFileIsOwnerOnlyAndTheResultHoldsTheDirectory) {
  TempDir dir;
  WriteFile(dir / "x.bin", testing_support::RandomBytes(100000, 7));
  WriteFile(dir / "y.txt", std::string(50000, 'y'));
  const PackResult packed = PackToFile(dir / "out.zip", {dir / "x.bin", dir / "y.txt"});
  // The mode is an optional value: where the helper gives none, the permission check is left out
  // and the rest of the test still runs.
  if (const auto mode = testing_support::ModeBitsOf(dir / "out.zip")) {
    EXPECT_EQ(*mode, 0600U);
  }
  ASSERT_EQ(packed.entries.size(), 2U);
  EXPECT_EQ(packed.entries[0].fileName, "x.bin");
  EXPECT_EQ(packed.entries[0].uncompressedSize, 100000U);
  EXPECT_EQ(packed.entries[1].fileName, "y.txt");
  // 50000 equal letters deflate to far less than 1000 bytes, so a writer that stored the file or
  // mixed up the two sizes would fail here.
  EXPECT_LT(packed.entries[1].compressedSize, 1000U);
  EXPECT_EQ(ReadRawArchive(dir / "out.zip").end.totalEntries, 2U);
  EXPECT_TRUE(packed.skipped.empty());
}

TEST(WriterPack, StoredNamesFlagsAndVersionMadeBy) {
  struct Case {
    const char* name;
    const char* stored;
    std::uint16_t flags;
    std::uint16_t madeBy;
  };
  // The first three names are in code page 850, so their bytes there are read as Windows-1252 and
  // written as UTF-8. For example, ø is 0x9B in code page 850, 0x9B is › in Windows-1252, and › in
  // UTF-8 is E2 80 BA. The Greek name has no such form, so it is kept as plain UTF-8 and marked
  // twice: by flag 0x0800 and by the high byte 0x0B of the version made by.
  const Case cases[] = {
      {"S\u00F8knad.txt", "S\xE2\x80\xBAknad.txt", 0, 0x002D},
      {"\u00C5se.txt", "\xC2\x8Fse.txt", 0, 0x002D},
      {"M\u00FCller.txt", "M\xC2\x81ller.txt", 0, 0x002D},
      {"\u0395\u03BB\u03BB\u03AC\u03B4\u03B1.txt", "\u0395\u03BB\u03BB\u03AC\u03B4\u03B1.txt",
       0x0800, 0x0B2D},
  };
  TempDir dir;
  std::vector<std::string> files;
  for (const auto& c : cases) {
    WriteFile(dir / c.name, c.name);
    files.push_back(dir / c.name);
  }
  ASSERT_EQ(PackFiles(dir / "out.zip", files), 4U);
  const auto raw = ReadRawArchive(dir / "out.zip");
  ASSERT_EQ(raw.entries.size(), 4U);
  for (std::size_t i = 0; i < 4; ++i) {
    const auto& e = raw.entries[i];
    EXPECT_EQ(e.centralName, cases[i].stored) << cases[i].name;
    EXPECT_EQ(e.localName, cases[i].stored) << cases[i].name;
    EXPECT_EQ(e.central.flags, cases[i].flags) << cases[i].name;
    EXPECT_EQ(e.local.flags, cases[i].flags) << cases[i].name;
    EXPECT_EQ(e.central.versionMadeBy, cases[i].madeBy) << cases[i].name;
  }
  // Reading the names back has to undo the conversion, so the result is compared with the original
  // names and not with the stored bytes.
  EXPECT_EQ(EntryNames(dir / "out.zip"),
            (std::vector<std::string>{cases[0].name, cases[1].name, cases[2].name, cases[3].name}));
}

TEST(WriterPack, FirstOfTwoFilesWithTheSameNameWins) {
  TempDir dir;
  ASSERT_TRUE(platform::CreateDirectories(dir / "one"));
  ASSERT_TRUE(platform::CreateDirectories(dir / "two"));
  WriteFile(dir / "one/A.TXT", "first");
  WriteFile(dir / "two/a.txt", "second");
  WriteFile(dir / "two/same.txt", "s2");
  WriteFile(dir / "one/same.txt", "s1");
  // The order of this list decides who wins, not the folder or the order in which the files were
  // made: two/same.txt comes before one/same.txt here and is the one packed. Only the last part of
  // each path counts, and A.TXT and a.txt are the same name.
  const PackResult packed = PackToFile(
      dir / "out.zip",
      {dir / "one/A.TXT", dir / "two/a.txt", dir / "two/same.txt", dir / "one/same.txt"});
  EXPECT_EQ(packed.entries.size(), 2U);
  EXPECT_EQ(EntryNames(dir / "out.zip"), (std::vector<std::string>{"A.TXT", "same.txt"}));
  // The entries hold the first file's data ("first", "s2").
  EXPECT_EQ(packed.entries[0].uncompressedSize, 5U);
  // "s1" and "s2" are both two bytes long, so the size cannot tell which file was packed and the
  // CRC has to. For the first entry the size is enough, 5 bytes against the 6 of "second".
  EXPECT_EQ(packed.entries[1].crc32, 0x8D1C694AU);
  ASSERT_EQ(packed.skipped.size(), 2U);
  // The reason is looked up by the skipped file's path and spells the name as that file does,
  // a.txt, although the entry in the archive is A.TXT.
  EXPECT_EQ(Reason(packed, dir / "two/a.txt"), "a file named a.txt is already packed");
  EXPECT_EQ(Reason(packed, dir / "one/same.txt"), "a file named same.txt is already packed");
}

TEST(WriterPack, OnlyAToZIgnoreCaseInDuplicateNames) {
  TempDir dir;
  // The two names differ only in the case of a letter outside A to Z. They sit in separate folders
  // because a file system that ignores case would otherwise keep just one of them.
  ASSERT_TRUE(platform::CreateDirectories(dir / "b"));
  WriteFile(dir / "\u00F8.txt", "1");
  WriteFile(dir / "b/\u00D8.txt", "2");
  EXPECT_EQ(PackFiles(dir / "out.zip", {dir / "\u00F8.txt", dir / "b/\u00D8.txt"}), 2U);
}

TEST(WriterPack, ReadOnlySourceSetsAttributeBitZero) {
  TempDir dir;
  WriteFile(dir / "rw.txt", "rw");
  WriteFile(dir / "ro.txt", "ro");
  ASSERT_EQ(chmod((dir / "ro.txt").c_str(), 0444), 0);
  ASSERT_EQ(PackFiles(dir / "out.zip", {dir / "rw.txt", dir / "ro.txt"}), 2U);
  const auto raw = ReadRawArchive(dir / "out.zip");
  EXPECT_EQ(raw.entries[0].central.externalAttributes, 0x20U);
  // 0x21 is the 0x20 of an ordinary file with bit 0, the DOS read-only bit, added.
  EXPECT_EQ(raw.entries[1].central.externalAttributes, 0x21U);
}

TEST(WriterPack, TimeOutsideTheDosRangeIsStoredAsAllOnes) {
  TempDir dir;
  WriteFile(dir / "old.txt", "old");
  // DOS dates count years from 1980, so a time 100 seconds after the Unix epoch has no DOS form.
  // The writer marks it with all bits set and does not move it to the nearest valid date.
  ASSERT_TRUE(testing_support::SetLastWriteTime(dir / "old.txt", 100));  // 1970
  ASSERT_EQ(PackFiles(dir / "out.zip", {dir / "old.txt"}), 1U);
  EXPECT_EQ(ReadRawArchive(dir / "out.zip").entries[0].central.dosDateTime, 0xFFFFFFFFU);
}

TEST(WriterPack, PackLevelSetsTheDeflateFlags) {
  struct Case {
    int level;
    std::uint16_t flags;
  };
  // The levels sit on both sides of each change: 2 and 3, where the fast bit 0x0004 goes away, and
  // 7 and 8, where the maximum bit 0x0002 appears. Level 0 carries the fast bit too.
  const Case cases[] = {{0, 0x0004}, {1, 0x0004}, {2, 0x0004}, {3, 0},
                        {6, 0},      {7, 0},      {8, 0x0002}, {9, 0x0002}};
  TempDir dir;
  WriteFile(dir / "data.txt", std::string(20000, 'q') + testing_support::RandomBytes(5000));
  for (const auto& c : cases) {
    PackSettings settings;
    settings.level = c.level;
    const std::string zip = dir / ("level" + std::to_string(c.level) + ".zip");
    ASSERT_EQ(PackToFile(zip, {dir / "data.txt"}, settings).entries.size(), 1U);
    const auto raw = ReadRawArchive(zip);
    EXPECT_EQ(raw.entries[0].local.flags, c.flags) << c.level;
    EXPECT_EQ(raw.entries[0].central.flags, c.flags) << c.level;
    EXPECT_EQ(raw.entries[0].central.uncompressedSize, 25000U);
  }
}

TEST(WriterPack, PatternsExpandInTheirFolder) {
  TempDir dir;
  ASSERT_TRUE(platform::CreateDirectories(dir / "sub/deeper"));
  for (const char* name : {"b.TXT", "a.txt", "c.dat", "noext", ".hidden.txt", "ab.txt"}) {
    WriteFile(dir / name, name);
  }
  WriteFile(dir / "sub/d.txt", "d");
  WriteFile(dir / "sub/deeper/e.txt", "e");
  // This folder's name matches *.txt, so it would show up in several cases below if patterns took
  // folders as well as files.
  ASSERT_TRUE(platform::CreateDirectories(dir / "folder.txt"));

  struct Case {
    std::string pattern;
    std::vector<std::string> names;
  };
  // The cases fix these rules: letter case is ignored (A* finds a.txt), *.* also takes a name
  // without a dot, and a name that starts with a dot is found only by a pattern that does too. A
  // leading > goes down into subfolders, while | gives the same names as no prefix. Names come out
  // sorted, although b.TXT was created first.
  const std::vector<Case> cases = {
      {"*.txt", {"a.txt", "ab.txt", "b.TXT"}},
      {"?.txt", {"a.txt", "b.TXT"}},
      {"*.*", {"a.txt", "ab.txt", "b.TXT", "c.dat", "noext"}},
      {"*", {"a.txt", "ab.txt", "b.TXT", "c.dat", "noext"}},
      {".*", {".hidden.txt"}},
      {">*.txt", {"a.txt", "ab.txt", "b.TXT", "d.txt", "e.txt"}},
      {"|*.txt", {"a.txt", "ab.txt", "b.TXT"}},
      {"sub/*", {"d.txt"}},
      {"A*", {"a.txt", "ab.txt"}},
  };
  // The archive goes into a folder of its own; inside the source folder, * could match it as well.
  TempDir out;
  for (const auto& c : cases) {
    // The > or | has to stay in front of the whole path, so it is taken off, the folder is joined
    // to the rest, and it is put back: ">*.txt" becomes ">", the folder, then "*.txt".
    const std::string pattern = c.pattern[0] == '>' || c.pattern[0] == '|'
                                    ? c.pattern.substr(0, 1) + (dir / c.pattern.substr(1))
                                    : dir / c.pattern;
    const std::string zip = out / "out.zip";
    const PackResult packed = PackToFile(zip, {pattern});
    EXPECT_EQ(packed.entries.size(), c.names.size()) << c.pattern;
    EXPECT_EQ(EntryNames(zip), c.names) << c.pattern;
    EXPECT_TRUE(packed.skipped.empty()) << c.pattern;
    platform::RemoveFile(zip);
  }
}

TEST(WriterPack, PatternsComeAfterPlainEntriesAndAFileNamedInTheListIsNeverHidden) {
  TempDir dir;
  WriteFile(dir / "x.log", "x");
  WriteFile(dir / "y.log", "y");
  WriteFile(dir / ".secret", "s");
  // The pattern stands first in the list, yet .secret is the first entry. It is packed although a
  // pattern such as * passes over it, because it is named in full.
  ASSERT_EQ(PackFiles(dir / "out.zip", {dir / "*.log", dir / ".secret"}), 3U);
  EXPECT_EQ(EntryNames(dir / "out.zip"), (std::vector<std::string>{".secret", "x.log", "y.log"}));
}

TEST(WriterPack, EmptyListGivesTheBareEndRecord) {
  TempDir dir;
  // The only path in the list does not exist. That is no failure: the pack succeeds with no
  // entries and still writes the 22-byte end record, whose fields after the signature are all
  // zero.
  EXPECT_EQ(PackFiles(dir / "out.zip", {dir / "missing"}), 0U);
  EXPECT_EQ(ReadFile(dir / "out.zip"), std::string("PK\x05\x06", 4) + std::string(18, '\0'));
}

TEST(WriterPack, FullDiskRaisesNotEnoughRoom) {
  LOMRE_SKIP_ON_WINDOWS("fork and a file size limit (setrlimit)");
  TempDir dir;
  // Random bytes do not compress, so the archive of this 1 MiB file is sure to pass the 64 KiB
  // limit set below.
  WriteFile(dir / "big.bin", testing_support::RandomBytes(1 << 20, 3));
  // The limit holds for the whole process, so it is set in a child to leave the other tests alone.
  // The exit code tells what happened: 0 for the right error and message, 10 if the limit could
  // not be set, 11 if the pack raised nothing, 12 for another message.
  const int code = RunInChild([&] {
    // The file size limit makes writes past 64 KiB come up short, as a full
    // disk does.
    if (!testing_support::LimitFileSize(std::uint64_t{64} * 1024)) return 10;
    try {
      PackFiles(dir / "out.zip", {dir / "big.bin"});
    } catch (const archive::ENotEnoughRoom& e) {
      return std::string(e.what()) == "Not enough room to write archive" ? 0 : 12;
    }
    return 11;
  });
  EXPECT_EQ(code, 0);
}

TEST(WriterPack, ZlibErrorRaisesCompressionErrorBeforeAnythingIsWritten) {
  TempDir dir;
  WriteFile(dir / "a.txt", "a");
  PackSettings settings;
  settings.level = 42;  // zlib refuses this level
  writer_test::MemorySink sink;
  try {
    writer_test::Pack(sink, dir.path(), {dir / "a.txt"}, settings);
    ADD_FAILURE() << "no error";
  } catch (const archive::EZCompressionError& e) {
    EXPECT_STREQ(e.what(), "error");
  }
  // An empty sink shows that not even the local header was handed on before zlib refused the
  // level, so a bad setting leaves no partial archive behind.
  EXPECT_TRUE(sink.bytes.empty());
}

// The work of a pack, as the progress counts it: every source byte read,
// every byte of the archive written, and each again as it settles on the
// disk. The total is fixed at the start from a bound on what each entry can
// take; what a small header or a stored block's framing leaves unused of it
// counts as done when it is known.
std::uint64_t ArchiveBytes(const std::string& zip) { return ReadFile(zip).size(); }

// Headers, records and the framing of stored blocks take at most this many
// bytes of the bound per file here (a few blocks each).
constexpr std::uint64_t kBoundSlackPerFile = 600;

TEST(WriterPack, ProgressCountsEveryByteReadWrittenAndSettled) {
  TempDir dir;
  WriteFile(dir / "one.bin", testing_support::RandomBytes(700000, 1));
  WriteFile(dir / "two.bin", testing_support::RandomBytes(300000, 2));
  std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
  std::vector<interfaces::Phase> phases;
  PackSettings settings;
  settings.progress = [&](std::uint64_t done, std::uint64_t total) {
    calls.emplace_back(done, total);
  };
  settings.phase = [&](interfaces::Phase phase) { phases.push_back(phase); };
  ASSERT_EQ(
      PackToFile(dir / "out.zip", {dir / "one.bin", dir / "two.bin"}, settings).entries.size(), 2U);
  ASSERT_GE(calls.size(), 3U);
  const std::uint64_t total = calls.front().second;
  // The two sources give 700000 + 300000 bytes read, and the archive's size counts twice, once as
  // written and once as settled.
  const std::uint64_t work = 1000000U + 2 * ArchiveBytes(dir / "out.zip");
  EXPECT_GE(total, work);
  // The slack is 600 bytes for each of the two files, doubled because the bound is counted for
  // writing and again for settling: 2400 bytes at most.
  EXPECT_LE(total, work + 2 * 2 * kBoundSlackPerFile);
  // The total must stay as first reported and the done count must not go back, though two reports
  // may give the same value.
  for (std::size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].second, total);
    if (i > 0) {
      EXPECT_GE(calls[i].first, calls[i - 1].first);
    }
  }
  // The total is a bound that is usually above the real work, so the count reaches it only if the
  // unused part is added as done before the last report.
  EXPECT_EQ(calls.back().first, total);
  EXPECT_EQ(phases, (std::vector<interfaces::Phase>{interfaces::Phase::Sealing,
                                                    interfaces::Phase::Writing}));
}

// A file the writer skips (here: its name is already packed) leaves the
// total, so the last report is done == total over what was packed.
TEST(WriterPack, ProgressEndsAtItsTotalWhenAFileIsSkipped) {
  TempDir dir;
  ASSERT_TRUE(platform::CreateDirectories(dir / "a"));
  ASSERT_TRUE(platform::CreateDirectories(dir / "b"));
  WriteFile(dir / "a/same.bin", testing_support::RandomBytes(400000, 3));
  WriteFile(dir / "b/same.bin", testing_support::RandomBytes(600000, 4));
  std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
  PackSettings settings;
  settings.progress = [&](std::uint64_t done, std::uint64_t total) {
    calls.emplace_back(done, total);
  };
  const PackResult packed =
      PackToFile(dir / "out.zip", {dir / "a/same.bin", dir / "b/same.bin"}, settings);
  ASSERT_EQ(packed.entries.size(), 1U);
  ASSERT_EQ(packed.skipped.size(), 1U);
  ASSERT_FALSE(calls.empty());
  // Only the 400000 bytes of the packed file count here. If the skipped file's 600000 bytes stayed
  // in the total, it would pass the upper limit below, which leaves room for just 1200 bytes.
  const std::uint64_t work = 400000U + 2 * ArchiveBytes(dir / "out.zip");
  EXPECT_EQ(calls.back().first, calls.back().second);
  EXPECT_GE(calls.back().second, work);
  EXPECT_LE(calls.back().second, work + 2 * kBoundSlackPerFile);
  // The total may shrink during this pack, so the reports are not compared with the first total;
  // each one only has to keep done within the total it came with.
  for (const auto& [done, total] : calls) {
    EXPECT_LE(done, total);
  }
}

}  // namespace
