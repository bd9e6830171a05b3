// Tests of the ZIP records' encoding and decoding.
#include <gtest/gtest.h>

#include <string>

#include "archive/zip_format.h"

namespace {

using namespace archive::zip;

TEST(ZipFormat, LittleEndianNumbers) {
  std::string out;
  ByteWriter(out).U16(0x0102).U32(0x03040506).U64(0x0708090A0B0C0D0EULL).Bytes("z");
  EXPECT_EQ(out, std::string("\x02\x01\x06\x05\x04\x03\x0E\x0D\x0C\x0B\x0A\x09\x08\x07z", 15));
  ByteReader in(out);
  EXPECT_EQ(in.U16(), 0x0102);
  EXPECT_EQ(in.U32(), 0x03040506U);
  EXPECT_EQ(in.U64(), 0x0708090A0B0C0D0EULL);
  EXPECT_EQ(in.Bytes(1), "z");
  EXPECT_TRUE(in.ok());
  EXPECT_EQ(in.U16(), 0);  // past the end
  EXPECT_FALSE(in.ok());
}

TEST(ZipFormat, RecordsRoundTripWithTheirSizes) {
  LocalHeader local;
  local.versionNeeded = 20;
  local.dosDateTime = 0x58CF6A2B;
  local.crc32 = 0xDEADBEEF;
  local.compressedSize = 2;
  local.nameLength = 5;
  std::string bytes;
  local.EncodeTo(bytes);
  ASSERT_EQ(bytes.size(), LocalHeader::kSize);
  EXPECT_EQ(bytes.substr(0, 4), "PK\x03\x04");
  EXPECT_EQ(bytes.substr(10, 4), "\x2B\x6A\xCF\x58");  // time first, then date
  auto decoded = LocalHeader::Decode(bytes);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->dosDateTime, 0x58CF6A2BU);
  EXPECT_EQ(decoded->crc32, 0xDEADBEEFU);
  EXPECT_EQ(decoded->nameLength, 5);
  EXPECT_FALSE(LocalHeader::Decode(bytes.substr(0, 29)));

  CentralHeader central;
  central.externalAttributes = 0x21;
  central.localHeaderOffset = 0x12345678;
  bytes.clear();
  central.EncodeTo(bytes);
  ASSERT_EQ(bytes.size(), CentralHeader::kSize);
  EXPECT_EQ(bytes.substr(0, 4), "PK\x01\x02");
  EXPECT_EQ(CentralHeader::Decode(bytes)->localHeaderOffset, 0x12345678U);
  EXPECT_EQ(CentralHeader::Decode(bytes)->externalAttributes, 0x21U);

  bytes.clear();
  EndRecord{}.EncodeTo(bytes);
  EXPECT_EQ(bytes, std::string("PK\x05\x06", 4) + std::string(18, '\0'));

  Zip64EndRecord end64;
  end64.totalEntries = 70000;
  end64.centralDirectoryOffset = 0x100000000ULL;
  bytes.clear();
  end64.EncodeTo(bytes);
  ASSERT_EQ(bytes.size(), Zip64EndRecord::kSize);
  auto end64Back = Zip64EndRecord::Decode(bytes);
  EXPECT_EQ(end64Back->recordSize, 44U);
  EXPECT_EQ(end64Back->versionNeeded, 45);
  EXPECT_EQ(end64Back->centralDirectoryOffset, 0x100000000ULL);

  Zip64Locator locator;
  locator.zip64EndOffset = 0x123456789ULL;
  bytes.clear();
  locator.EncodeTo(bytes);
  ASSERT_EQ(bytes.size(), Zip64Locator::kSize);
  EXPECT_EQ(Zip64Locator::Decode(bytes)->totalDisks, 1U);
  EXPECT_EQ(Zip64Locator::Decode(bytes)->zip64EndOffset, 0x123456789ULL);
}

TEST(ZipFormat, Zip64ExtraSuppliesOnlyAllOnesFields) {
  const std::string block = EncodeZip64Extra({5000000000ULL, 4300000000ULL});
  ASSERT_EQ(block.size(), 20U);
  const std::string extra = block + std::string("\x75\x70\x01\x00\x01", 5);
  auto blocks = SplitExtraField(extra);
  ASSERT_EQ(blocks.size(), 2U);
  EXPECT_EQ(blocks[0].tag, kZip64ExtraTag);
  EXPECT_EQ(blocks[1].tag, kUnicodePathExtraTag);

  Zip64Values both{kMax32, kMax32, 1234, 0};
  EXPECT_TRUE(ApplyZip64Extra(blocks[0].data, both));
  EXPECT_EQ(both.uncompressedSize, 5000000000ULL);
  EXPECT_EQ(both.compressedSize, 4300000000ULL);
  EXPECT_EQ(both.localHeaderOffset, 1234U);

  // Only the compressed size overflows: the first value is it.
  Zip64Values compressedOnly{77, kMax32, 0, 0};
  EXPECT_TRUE(ApplyZip64Extra(blocks[0].data, compressedOnly));
  EXPECT_EQ(compressedOnly.uncompressedSize, 77U);
  EXPECT_EQ(compressedOnly.compressedSize, 5000000000ULL);

  // A block too short for what it should supply.
  Zip64Values offsetToo{kMax32, kMax32, kMax32, 0};
  EXPECT_FALSE(ApplyZip64Extra(blocks[0].data, offsetToo));
  EXPECT_EQ(offsetToo.localHeaderOffset, kMax32);
}

TEST(ZipFormat, TruncatedExtraBlockIsDropped) {
  std::string extra("\x01\x00\x10\x00\x01\x02", 6);  // says 16 bytes, has 2
  EXPECT_TRUE(SplitExtraField(extra).empty());
  EXPECT_TRUE(SplitExtraField("\x01").empty());
}

}  // namespace
