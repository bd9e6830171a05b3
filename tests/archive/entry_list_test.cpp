// The packed entry list gives back every entry as it was added: entries
// that share their fields, their names, or nothing with the ones before,
// across the 1 MiB chunks, with long names read again, after a replace and
// a sort by local header.

#include "archive/entry_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using archive::EntryList;
using archive::HeaderPlace;
using archive::TZipHeaderInfo;

TZipHeaderInfo Entry(std::uint64_t offset, const std::string& name, std::uint32_t crc = 7) {
  TZipHeaderInfo entry;
  entry.versionMadeBy = 0x31E;
  entry.versionNeeded = 45;
  entry.flags = 0x808;
  entry.method = 8;
  entry.dosDateTime = 0x5A214C63;
  entry.crc32 = crc;
  entry.compressedSize = 0x1'2345'6789;
  entry.uncompressedSize = 0x2'0000'0001;
  entry.internalAttributes = 1;
  entry.externalAttributes = 0x81A40000;
  entry.diskNumberStart = offset % 3 == 0 ? 2 : 0;
  entry.localHeaderOffset = offset;
  entry.folderPart = offset % 2 == 0 ? "a/b/" : "";
  entry.fileName = name;
  entry.encrypted = offset % 5 == 0;
  return entry;
}

void ExpectSame(const TZipHeaderInfo& got, const TZipHeaderInfo& want, std::size_t i) {
  SCOPED_TRACE("entry " + std::to_string(i));
  EXPECT_EQ(got.versionMadeBy, want.versionMadeBy);
  EXPECT_EQ(got.versionNeeded, want.versionNeeded);
  EXPECT_EQ(got.flags, want.flags);
  EXPECT_EQ(got.method, want.method);
  EXPECT_EQ(got.dosDateTime, want.dosDateTime);
  EXPECT_EQ(got.crc32, want.crc32);
  EXPECT_EQ(got.compressedSize, want.compressedSize);
  EXPECT_EQ(got.uncompressedSize, want.uncompressedSize);
  EXPECT_EQ(got.internalAttributes, want.internalAttributes);
  EXPECT_EQ(got.externalAttributes, want.externalAttributes);
  EXPECT_EQ(got.diskNumberStart, want.diskNumberStart);
  EXPECT_EQ(got.localHeaderOffset, want.localHeaderOffset);
  EXPECT_EQ(got.folderPart, want.folderPart);
  EXPECT_EQ(got.fileName, want.fileName);
  EXPECT_EQ(got.encrypted, want.encrypted);
}

// Runs of entries that repeat the fields of the one before with another
// name, repeat it whole, or change a field, enough of them to fill several
// chunks; every 1000th has a name too long to hold.
TEST(EntryListTest, GivesBackEveryEntryAsAdded) {
  std::vector<TZipHeaderInfo> added;
  EntryList list;
  list.SetNameReader([&added](const HeaderPlace& place, TZipHeaderInfo& entry) {
    entry.folderPart = added[place.at].folderPart;
    entry.fileName = added[place.at].fileName;
  });
  for (std::size_t i = 0; i < 150000; ++i) {
    std::string name = "file" + std::to_string(i % 7 == 0 ? 0 : i);
    if (i % 1000 == 999) {
      name = std::string(2000, 'n') + std::to_string(i);
    }
    added.push_back(Entry(i * 41, name, i % 3 == 0 ? static_cast<std::uint32_t>(i) : 7));
    list.Add(added.back(), {i, true});
  }
  ASSERT_EQ(list.size(), added.size());
  for (std::size_t i = 0; i < added.size(); ++i) {
    ExpectSame(list[i], added[i], i);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(list.LocalHeaderOffset(i), added[i].localHeaderOffset);
  }
}

TEST(EntryListTest, ReplacesAndSortsByDiskAndLocalHeader) {
  EntryList list;
  const std::vector<std::uint64_t> offsets = {900, 30, 600, 31, 5};
  for (const std::uint64_t offset : offsets) {
    list.Add(Entry(offset, "same"), {0, true});
  }
  TZipHeaderInfo replaced = Entry(12, "other", 99);
  list.Replace(1, replaced, {0, true});
  ExpectSame(list[1], replaced, 1);
  ExpectSame(list[0], Entry(900, "same"), 0);
  EXPECT_FALSE(list.SortByLocalHeader());
  // Disk 0 first (offsets 5, 31), then disk 2 (12, 600, 900).
  const std::vector<std::uint64_t> sorted = {5, 31, 12, 600, 900};
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    EXPECT_EQ(list[i].localHeaderOffset, sorted[i]) << i;
  }
  ExpectSame(list[2], replaced, 2);

  list.Add(Entry(31, "twin"), {0, true});
  EXPECT_TRUE(list.SortByLocalHeader());
}

}  // namespace
