// Tests of the ZIP records' encoding and decoding.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "archive/zip_format.h"

namespace {

using namespace archive::zip;
using archive::TEndCentral;
using archive::TZipHeaderInfo;

// The tests encode records, decode them again and compare the fields, with literal signatures,
// offsets and sizes in between so that an error shared by both directions still shows. Headers are
// read in two steps: a fixed-part decoder fills the entry and returns a frame with the lengths of
// what follows, then DecodeHeaderTail takes name, extra field and comment and replaces all-ones
// fields with Zip64 values. End records follow the same pattern, with ApplyZip64EndRecord as the
// second step.
constexpr std::uint32_t kAllOnes = 0xFFFFFFFF;

// The pointer aims into the string's own buffer, so the string must outlive its use. Nothing
// checks that enough bytes remain after `at`.
const unsigned char* Raw(const std::string& bytes, std::size_t at = 0) {
  return reinterpret_cast<const unsigned char*>(bytes.data() + at);
}

TEST(ZipFormat, LittleEndianNumbers) {
  // Three numbers lie end to end, 2, 4 and 8 bytes wide, hence the loads at offsets 0, 2 and 6.
  const std::string bytes("\x02\x01\x06\x05\x04\x03\x0E\x0D\x0C\x0B\x0A\x09\x08\xF7", 14);
  EXPECT_EQ(LoadLE16(Raw(bytes)), 0x0102);
  EXPECT_EQ(LoadLE32(Raw(bytes, 2)), 0x03040506U);
  EXPECT_EQ(LoadLE64(Raw(bytes, 6)), 0xF708090A0B0C0D0EULL);
}

TEST(ZipFormat, RecordsRoundTripWithTheirSizes) {
  TZipHeaderInfo entry;
  entry.dosDateTime = 0x58CF6A2B;
  entry.crc32 = 0xDEADBEEF;
  entry.compressedSize = 2;
  std::string bytes = EncodeLocalHeader(entry, "a.txt", false);
  ASSERT_EQ(bytes.size(), kLocalHeaderSize + 5);
  EXPECT_EQ(bytes.substr(0, 4), "PK\x03\x04");
  // The low half of 0x58CF6A2B is the time, 0x6A2B, and the high half the date, 0x58CF, so one
  // little-endian 32-bit store puts both fields in order.
  EXPECT_EQ(bytes.substr(10, 4), "\x2B\x6A\xCF\x58");  // time first, then date
  TZipHeaderInfo local;
  const auto localFrame = DecodeLocalHeader(bytes, local);
  ASSERT_TRUE(localFrame);
  EXPECT_EQ(localFrame->signature, archive::kLocalHeaderSignature);
  EXPECT_EQ(local.versionNeeded, 20);
  EXPECT_EQ(local.dosDateTime, 0x58CF6A2BU);
  EXPECT_EQ(local.crc32, 0xDEADBEEFU);
  EXPECT_EQ(local.compressedSize, 2U);
  EXPECT_EQ(localFrame->nameLength, 5);
  EXPECT_EQ(localFrame->VariableSize(), 5U);
  // Too few bytes: nothing, and the entry is left as it was.
  TZipHeaderInfo untouched;
  // One byte less than the 30 of the fixed part; the 45 further down is likewise one short of the
  // central header's 46.
  EXPECT_FALSE(DecodeLocalHeader(bytes.substr(0, 29), untouched));
  EXPECT_EQ(untouched.crc32, 0U);

  entry.externalAttributes = 0x21;
  entry.localHeaderOffset = 0x12345678;
  bytes = EncodeCentralHeader(entry, "a.txt");
  ASSERT_EQ(bytes.size(), kCentralHeaderSize + 5);
  EXPECT_EQ(bytes.substr(0, 4), "PK\x01\x02");
  TZipHeaderInfo central;
  const auto centralFrame = DecodeCentralHeader(bytes, central);
  ASSERT_TRUE(centralFrame);
  EXPECT_EQ(central.localHeaderOffset, 0x12345678U);
  EXPECT_EQ(central.externalAttributes, 0x21U);
  EXPECT_FALSE(DecodeCentralHeader(bytes.substr(0, 45), central));
  // The fixed-part decoder reports only the name's length; the name reaches the entry here.
  DecodeHeaderTail(central, bytes.substr(kCentralHeaderSize), {}, {});
  EXPECT_EQ(central.fileName, "a.txt");

  // An empty archive gets the plain 22-byte record alone. The explicit lengths matter in literals
  // like these, since one containing a zero byte would otherwise be cut short there.
  EXPECT_EQ(EncodeEndRecords(TEndCentral{}), std::string("PK\x05\x06", 4) + std::string(18, '\0'));
}

TEST(ZipFormat, ManyEntriesOrALargeDirectoryTakeTheZip64EndRecords) {
  TEndCentral end;
  // 70000 exceeds the 16-bit count and the offset below is one more than 32 bits hold, while the
  // directory size of 100 fits. That mix shows that each field is judged by itself.
  end.entriesOnDisk = 70000;
  end.totalEntries = 70000;
  end.centralDirectorySize = 100;
  end.centralDirectoryOffset = 0x100000000ULL;
  const std::string bytes = EncodeEndRecords(end);
  ASSERT_EQ(bytes.size(), kZip64EndRecordSize + kZip64LocatorSize + kEndRecordSize);
  // The record has 56 bytes; less the 4 of the signature and the 8 of the size field, 44 remain.
  EXPECT_EQ(LoadLE64(Raw(bytes, 4)), 44U);  // what follows the size field
  EXPECT_EQ(LoadLE16(Raw(bytes, 14)), 45);  // version needed
  const auto end64 = DecodeZip64EndRecord(bytes);
  ASSERT_TRUE(end64);
  EXPECT_EQ(end64->totalEntries, 70000U);
  EXPECT_EQ(end64->centralDirectoryOffset, 0x100000000ULL);

  // The locator names the Zip64 end record, right after the directory.
  const std::string locator = bytes.substr(kZip64EndRecordSize, kZip64LocatorSize);
  EXPECT_EQ(DecodeZip64Locator(locator), 0x100000000ULL + 100);
  EXPECT_EQ(LoadLE32(Raw(locator, 16)), 1U);  // total disks
  // The length is right but the signature is not. ReadRawArchive relies on this empty answer to
  // tell that the bytes before an end record are no locator.
  EXPECT_FALSE(DecodeZip64Locator(std::string(kZip64LocatorSize, '\0')));

  auto record = DecodeEndRecord(bytes.substr(kZip64EndRecordSize + kZip64LocatorSize));
  ASSERT_TRUE(record);
  EXPECT_EQ(record->totalEntries, 0xFFFFU);
  EXPECT_EQ(record->centralDirectorySize, 100U);
  EXPECT_EQ(record->centralDirectoryOffset, kAllOnes);
  // Decoding the plain record never raises the flag, even with all-ones fields; applying the Zip64
  // record does.
  EXPECT_FALSE(record->zip64);
  ApplyZip64EndRecord(*record, *end64);
  EXPECT_TRUE(record->zip64);
  EXPECT_EQ(record->totalEntries, 70000U);
  EXPECT_EQ(record->centralDirectoryOffset, 0x100000000ULL);
}

using Decoder = std::optional<HeaderFrame> (*)(std::string_view, TZipHeaderInfo&);

// Decodes a header named "x" as the reader does; checks the length of its
// extra field and the version needed that goes with it.
TZipHeaderInfo DecodeBack(const std::string& header, Decoder decode, std::size_t fixedSize,
                          std::size_t extraLength) {
  TZipHeaderInfo back;
  const auto frame = decode(header, back);
  EXPECT_TRUE(frame);
  // EXPECT_TRUE lets the function run on, and ASSERT_TRUE cannot be used where a value is
  // returned, so this keeps an empty frame from being dereferenced.
  if (!frame) return back;
  EXPECT_EQ(frame->extraLength, extraLength);
  EXPECT_EQ(back.versionNeeded, extraLength == 0 ? 20 : 45);
  // The 1 skips the name "x", leaving just the extra field.
  DecodeHeaderTail(back, "x", std::string_view(header).substr(fixedSize + 1), {});
  return back;
}

// Which values go to the Zip64 block of each header, and that the reader
// takes them back.
TEST(ZipFormat, Zip64BlocksHoldWhatDoesNotFit) {
  struct Case {
    const char* label;
    std::uint64_t uncompressed;
    std::uint64_t compressed;
    std::uint64_t offset;
    bool zip64Sizes;
    std::size_t localExtra;
    std::size_t centralExtra;
  };
  // A block is 4 bytes of id and length plus 8 for each value. In the local header one large size
  // brings both along, 4 + 16 = 20, while the central header stores just the one that overflows, 4
  // + 8 = 12. A late offset adds 8 to either header, so all three values give 28.
  const Case cases[] = {
      {"small", 5, 7, 0, false, 0, 0},
      {"sizes kept room for", 5, 7, 0, true, 20, 0},
      {"large file", 5ULL << 30, 100, 0, false, 20, 12},
      {"large compressed data", 100, 5ULL << 30, 0, false, 20, 12},
      {"late entry", 5, 7, 5ULL << 30, false, 12, 12},
      {"all of them", 5ULL << 30, 4300000000ULL, 5ULL << 30, true, 28, 28},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TZipHeaderInfo entry;
    entry.uncompressedSize = c.uncompressed;
    entry.compressedSize = c.compressed;
    entry.localHeaderOffset = c.offset;

    const TZipHeaderInfo local = DecodeBack(EncodeLocalHeader(entry, "x", c.zip64Sizes),
                                            DecodeLocalHeader, kLocalHeaderSize, c.localExtra);
    EXPECT_EQ(local.uncompressedSize, c.uncompressed);
    EXPECT_EQ(local.compressedSize, c.compressed);

    const TZipHeaderInfo central = DecodeBack(EncodeCentralHeader(entry, "x"), DecodeCentralHeader,
                                              kCentralHeaderSize, c.centralExtra);
    EXPECT_EQ(central.uncompressedSize, c.uncompressed);
    // For "large compressed data" the central block has a single value, which must land here and
    // not in the uncompressed size, whose field holds 100.
    EXPECT_EQ(central.compressedSize, c.compressed);
    EXPECT_EQ(central.localHeaderOffset, c.offset);
  }
}

TEST(ZipFormat, Zip64ExtraSuppliesOnlyAllOnesFields) {
  TZipHeaderInfo large;
  large.uncompressedSize = 5000000000ULL;
  large.compressedSize = 4300000000ULL;
  const std::string header = EncodeCentralHeader(large, "n");
  const std::string block = header.substr(kCentralHeaderSize + 1);
  // Two sizes of 8 bytes after the 4-byte head; the offset is 0 and stays out. The cases below
  // count on exactly these two values.
  ASSERT_EQ(block.size(), 20U);
  // A Unicode path block too short to hold a name changes nothing.
  const std::string extra = block + std::string("\x75\x70\x01\x00\x01", 5);

  TZipHeaderInfo both;
  both.uncompressedSize = kAllOnes;
  both.compressedSize = kAllOnes;
  both.localHeaderOffset = 1234;
  DecodeHeaderTail(both, "n", extra, {});
  EXPECT_EQ(both.uncompressedSize, 5000000000ULL);
  EXPECT_EQ(both.compressedSize, 4300000000ULL);
  EXPECT_EQ(both.localHeaderOffset, 1234U);
  EXPECT_EQ(both.fileName, "n");

  // Only the compressed size overflows: the first value is it.
  TZipHeaderInfo compressedOnly;
  // Values in the block carry no labels: each all-ones field takes the next one, in the order
  // uncompressed, compressed, offset. With 77 already final, the compressed size gets 5000000000
  // and the second value goes unused.
  compressedOnly.uncompressedSize = 77;
  compressedOnly.compressedSize = kAllOnes;
  DecodeHeaderTail(compressedOnly, "n", extra, {});
  EXPECT_EQ(compressedOnly.uncompressedSize, 77U);
  EXPECT_EQ(compressedOnly.compressedSize, 5000000000ULL);

  // A block too short for what it should supply.
  TZipHeaderInfo offsetToo;
  offsetToo.uncompressedSize = kAllOnes;
  offsetToo.compressedSize = kAllOnes;
  offsetToo.localHeaderOffset = kAllOnes;
  DecodeHeaderTail(offsetToo, "n", extra, {});
  EXPECT_EQ(offsetToo.compressedSize, 4300000000ULL);
  // The two sizes use up all 16 bytes, so the offset finds no value and keeps its marker, without
  // undoing what was already supplied.
  EXPECT_EQ(offsetToo.localHeaderOffset, kAllOnes);
}

TEST(ZipFormat, TruncatedExtraBlockIsDropped) {
  for (const std::string& extra : {std::string("\x01\x00\x10\x00\x01\x02", 6),  // says 16, has 2
                                   std::string("\x01")}) {
    TZipHeaderInfo entry;
    // All ones makes the entry ask for a value, so a reader that used the 2 bytes present, or read
    // past them, would change the field. The second input is too short even for a block's 4-byte
    // head.
    entry.uncompressedSize = kAllOnes;
    DecodeHeaderTail(entry, "n", extra, {});
    EXPECT_EQ(entry.uncompressedSize, kAllOnes);
  }
}

}  // namespace
