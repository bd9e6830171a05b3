// The bounds on a directory: the bytes its headers may take, and the entries
// a salvage from the local headers may find, each taken at its edge. The
// archives are built byte by byte here, each entry an empty stored file.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "archive/archive_error.h"
#include "archive/archive_reader.h"
#include "archive/safe_names.h"
#include "archive/zip_directory.h"
#include "folder_snapshot.h"
#include "test_support.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteFile;

void Put16(std::string& out, std::uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

void Put32(std::string& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

void Put64(std::string& out, std::uint64_t value) {
  Put32(out, static_cast<std::uint32_t>(value));
  Put32(out, static_cast<std::uint32_t>(value >> 32));
}

// Date 2021-06-15, time 12:30:44.
constexpr std::uint32_t kDosDateTime =
    ((41u << 9 | 6u << 5 | 15u) << 16) | (12u << 11 | 30u << 5 | 22u);

std::string EntryName(std::uint32_t i) {
  char name[16];
  std::snprintf(name, sizeof name, "f%07u", static_cast<unsigned>(i));
  return name;
}

struct Built {
  std::string bytes;
  std::uint64_t centralBytes = 0;  // the central headers
  std::uint64_t localBytes = 0;    // the local headers
};

// `count` empty stored entries; `lostDirectory` points the end record at
// bytes that are no central header, so the entries can only be salvaged;
// `zip64` adds the Zip64 end record and locator.
Built BuildArchive(std::uint32_t count, bool lostDirectory, bool zip64,
                   const std::string& prefix = "") {
  Built built;
  std::string central;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::string name = prefix + EntryName(i);
    const auto offset = static_cast<std::uint32_t>(built.bytes.size());
    std::string& local = built.bytes;
    Put32(local, 0x04034B50);
    Put16(local, 20);
    Put16(local, 0);
    Put16(local, 0);
    Put32(local, kDosDateTime);
    Put32(local, 0);  // CRC-32 of nothing
    Put32(local, 0);
    Put32(local, 0);
    Put16(local, static_cast<std::uint32_t>(name.size()));
    Put16(local, 0);
    local += name;
    Put32(central, 0x02014B50);
    Put16(central, 20);
    Put16(central, 20);
    Put16(central, 0);
    Put16(central, 0);
    Put32(central, kDosDateTime);
    Put32(central, 0);
    Put32(central, 0);
    Put32(central, 0);
    Put16(central, static_cast<std::uint32_t>(name.size()));
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put32(central, 0x20);
    Put32(central, offset);
    central += name;
  }
  built.localBytes = built.bytes.size();
  built.centralBytes = central.size();
  const std::uint64_t centralOffset = built.bytes.size();
  if (lostDirectory) {
    built.bytes += std::string(46, 'x');
  } else {
    built.bytes += central;
  }
  const std::uint64_t centralSize = built.bytes.size() - centralOffset;
  if (zip64) {
    const std::uint64_t zip64Offset = built.bytes.size();
    Put32(built.bytes, 0x06064B50);
    Put64(built.bytes, 44);
    Put16(built.bytes, 45);
    Put16(built.bytes, 45);
    Put32(built.bytes, 0);
    Put32(built.bytes, 0);
    Put64(built.bytes, count);
    Put64(built.bytes, count);
    Put64(built.bytes, centralSize);
    Put64(built.bytes, centralOffset);
    Put32(built.bytes, 0x07064B50);
    Put32(built.bytes, 0);
    Put64(built.bytes, zip64Offset);
    Put32(built.bytes, 1);
  }
  Put32(built.bytes, 0x06054B50);
  Put16(built.bytes, 0);
  Put16(built.bytes, 0);
  const std::uint32_t shownCount = zip64 ? 0xFFFF : (count > 0xFFFF ? 0xFFFF : count);
  Put16(built.bytes, shownCount);
  Put16(built.bytes, shownCount);
  Put32(built.bytes, zip64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(centralSize));
  Put32(built.bytes, zip64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(centralOffset));
  Put16(built.bytes, 0);
  return built;
}

// Entries read with the given cap, or -1 when the directory is refused as
// damaged.
long long EntriesRead(const std::string& path, std::uint64_t cap) {
  archive::ArchiveInput input(path);
  try {
    return static_cast<long long>(archive::ReadZipDirectory(input, cap).entries.size());
  } catch (const archive::EBadZipFile&) {
    return -1;
  }
}

// Headers that come to one byte more than the cap are refused as damaged,
// in the central directory and in the local headers that stand in for a
// lost one; at the cap they are read.
TEST(ReaderBounds, DirectoryPastTheCapIsDamagedTable) {
  TempDir dir;
  const Built whole = BuildArchive(50, false, false);
  const Built lost = BuildArchive(50, true, false);
  WriteFile(dir / "whole.zip", whole.bytes);
  WriteFile(dir / "lost.zip", lost.bytes);
  const struct {
    const char* what;
    std::string path;
    std::uint64_t cap;
    long long entries;
  } cases[] = {
      {"central directory at the cap", dir / "whole.zip", whole.centralBytes, 50},
      {"central directory past the cap", dir / "whole.zip", whole.centralBytes - 1, -1},
      {"salvage at the cap", dir / "lost.zip", lost.localBytes, 50},
      {"salvage past the cap", dir / "lost.zip", lost.localBytes - 1, -1},
      {"the program's own cap", dir / "whole.zip", archive::kDirectoryCap, 50},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EntriesRead(c.path, c.cap), c.entries) << c.what;
  }
  EXPECT_GE(archive::kDirectoryCap, std::uint64_t{256} << 20);
}

// An end record without Zip64 records counts at most 65,535 entries, so a
// salvage that finds more has found no archive such a record describes;
// with Zip64 records the count is no bound (the cap still is). Each case
// through the reader as the jobs use it, with the program's own cap.
TEST(ReaderBounds, SalvageFindsNoMoreEntriesThanTheEndRecordCountsTable) {
  const struct {
    std::uint32_t count;
    bool zip64;
    int entries;  // -1: refused as damaged
  } cases[] = {
      {65535, false, 65535},
      {65536, false, -1},
      {65536, true, 65536},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + (c.zip64 ? " with Zip64" : ""));
    TempDir dir;
    WriteFile(dir / "lost.zip", BuildArchive(c.count, true, c.zip64).bytes);
    archive::TArchiveReader reader;
    reader.SetZipName(dir / "lost.zip");
    if (c.entries < 0) {
      EXPECT_THROW(reader.ReadDirectory(), archive::EBadZipFile);
      EXPECT_EQ(reader.EntryCount(), 0);
    } else {
      reader.ReadDirectory();
      EXPECT_EQ(reader.EntryCount(), c.entries);
    }
  }
}

// Names longer than the list holds are read again from the archive when
// asked for, the same as short ones, from the central directory and from
// the local headers of a salvage; an extraction refuses them by name.
TEST(ReaderBounds, LongNamesComeBackWholeTable) {
  const std::string folder = std::string(3000, 'd') + "/";
  const std::string longFile(2000, 'n');
  for (const bool lost : {false, true}) {
    SCOPED_TRACE(lost ? "salvaged" : "central directory");
    TempDir dir;
    WriteFile(dir / "long.zip", BuildArchive(3, lost, false, folder + longFile).bytes);
    archive::TArchiveReader reader;
    reader.SetZipName(dir / "long.zip");
    reader.ReadDirectory();
    ASSERT_EQ(reader.EntryCount(), 3);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(reader.EntryFileName(i), longFile + EntryName(static_cast<std::uint32_t>(i)));
      EXPECT_EQ(reader.Entries()[static_cast<std::size_t>(i)].folderPart, folder);
    }
    EXPECT_TRUE(reader.TestAll());
    ASSERT_EQ(testing_support::MakeFolder(dir / "out"), 0);
    reader.SetDestDir(dir / "out");
    const auto result = reader.ExtractAllOrNothing();
    EXPECT_EQ(result.outcome, archive::ExtractionResult::Outcome::TargetFailed);
    ASSERT_EQ(result.failed.size(), 3U);
    EXPECT_EQ(result.failed[0], longFile.substr(0, archive::kShownNameBytes) + "...");
  }
}

// A name is shown whole up to the limit; past it, cut at the start of a
// character.
TEST(ReaderBounds, ShownNamesAreCutPastTheLimitTable) {
  const std::size_t limit = archive::kShownNameBytes;
  const std::string omega = "\xCE\xA9";  // two bytes
  const struct {
    std::string name;
    std::string shown;
  } cases[] = {
      {std::string(limit, 'a'), std::string(limit, 'a')},
      {std::string(limit + 1, 'a'), std::string(limit, 'a') + "..."},
      {std::string(limit - 1, 'a') + omega, std::string(limit - 1, 'a') + "..."},
      {std::string(limit - 2, 'a') + omega, std::string(limit - 2, 'a') + omega},
      {std::string("n\0l", 3), "n?l"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(archive::PrintableEntryName(c.name), c.shown) << c.name.size();
  }
}

// Stored entries with their bytes, in order; `badCrc` names the entry whose
// CRC-32 is given wrong.
std::string StoredArchive(const std::vector<std::pair<std::string, std::string>>& entries,
                          int badCrc = -1) {
  std::string out;
  std::string central;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& [name, bytes] = entries[i];
    auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
    if (static_cast<int>(i) == badCrc) {
      crc ^= 1;
    }
    const auto offset = static_cast<std::uint32_t>(out.size());
    const auto size = static_cast<std::uint32_t>(bytes.size());
    const auto nameSize = static_cast<std::uint32_t>(name.size());
    for (std::string* record : {&out, &central}) {
      const bool isCentral = record == &central;
      Put32(*record, isCentral ? 0x02014B50 : 0x04034B50);
      if (isCentral) {
        Put16(*record, 20);
      }
      Put16(*record, 20);
      Put16(*record, 0);
      Put16(*record, 0);
      Put32(*record, kDosDateTime);
      Put32(*record, crc);
      Put32(*record, size);
      Put32(*record, size);
      Put16(*record, nameSize);
      Put16(*record, 0);
      if (isCentral) {
        Put16(*record, 0);
        Put16(*record, 0);
        Put16(*record, 0);
        Put32(*record, 0x20);
        Put32(*record, offset);
      }
      *record += name;
      if (!isCentral) {
        *record += bytes;
      }
    }
  }
  const auto centralOffset = static_cast<std::uint32_t>(out.size());
  out += central;
  Put32(out, 0x06054B50);
  Put32(out, 0);
  Put16(out, static_cast<std::uint32_t>(entries.size()));
  Put16(out, static_cast<std::uint32_t>(entries.size()));
  Put32(out, static_cast<std::uint32_t>(central.size()));
  Put32(out, centralOffset);
  Put16(out, 0);
  return out;
}

// A name that several entries share ends as the last of them; the earlier
// ones are checked all the same, and one that fails fails the open with
// nothing changed.
TEST(ReaderBounds, RepeatedNameEndsAsItsLastEntryTable) {
  const std::vector<std::pair<std::string, std::string>> entries = {
      {"same.txt", "first"}, {"other.txt", "o"}, {"same.txt", "second"}, {"same.txt", "third"}};
  const struct {
    const char* what;
    int badCrc;
    bool done;
  } cases[] = {
      {"every entry whole", -1, true},
      {"the first of the name damaged", 0, false},
      {"the middle one damaged", 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteFile(dir / "same.zip", StoredArchive(entries, c.badCrc));
    const std::string out = dir / "out";
    ASSERT_EQ(testing_support::MakeFolder(out), 0);
    WriteFile(out + "/same.txt", "old");
    const auto before = testing_support::SnapshotOf(out);
    archive::TArchiveReader reader;
    reader.SetZipName(dir / "same.zip");
    reader.SetDestDir(out);
    const auto result = reader.ExtractAllOrNothing();
    if (c.done) {
      EXPECT_EQ(result.outcome, archive::ExtractionResult::Outcome::Done);
      EXPECT_EQ(testing_support::ReadFile(out + "/same.txt"), "third");
      EXPECT_EQ(testing_support::ReadFile(out + "/other.txt"), "o");
      EXPECT_EQ(testing_support::ListFolder(out),
                (std::vector<std::string>{"other.txt", "same.txt"}));
    } else {
      EXPECT_EQ(result.outcome, archive::ExtractionResult::Outcome::DamagedEntry);
      EXPECT_EQ(result.failed, std::vector<std::string>{"same.txt"});
      EXPECT_EQ(testing_support::SnapshotOf(out), before);
    }
  }
}

}  // namespace
