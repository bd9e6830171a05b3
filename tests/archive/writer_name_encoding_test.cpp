// Tests of how the writer stores entry names (OEM or UTF-8).
#include <gtest/gtest.h>

#include <string>

#include "archive/name_encoding.h"
#include "archive/zip_records.h"

namespace {

using archive::DecodeEntryName;
using archive::EncodeEntryName;
using archive::kVersionMadeBy;
using archive::kVersionMadeByUtf8;

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

struct NameCase {
  const char* name;       // UTF-8
  const char* storedHex;  // the stored bytes
  bool utf8;              // stored in the UTF-8 form
};

// Names and the bytes a Windows installation with code pages 1252 and 850
// stores for them.
const NameCase kNames[] = {
    {"a.txt", "61 2E 74 78 74", false},
    {"S\u00F8knad.txt", "53 E2 80 BA 6B 6E 61 64 2E 74 78 74", false},
    // Å is 0x8F in code page 850, a byte Windows-1252 leaves undefined.
    {"\u00C5se.txt", "C2 8F 73 65 2E 74 78 74", false},
    // ü is 0x81 in code page 850, another undefined Windows-1252 byte.
    {"M\u00FCller.txt", "4D C2 81 6C 6C 65 72 2E 74 78 74", false},
    {"\u00C6\u00D8\u00C5.doc", "E2 80 99 C2 9D C2 8F 2E 64 6F 63", false},
    // Greek is not in Windows-1252.
    {"\u03B1\u03B2.txt", "CE B1 CE B2 2E 74 78 74", true},
    // The euro sign is in Windows-1252 but not in code page 850.
    {"\u20AC.txt", "E2 82 AC 2E 74 78 74", true},
};

TEST(NameEncoding, StoredBytesFlagsAndVersion) {
  for (const auto& c : kNames) {
    auto encoded = EncodeEntryName(c.name);
    EXPECT_EQ(Hex(encoded.bytes), c.storedHex) << c.name;
    EXPECT_EQ(encoded.utf8, c.utf8) << c.name;
    EXPECT_EQ(encoded.Flags(), c.utf8 ? archive::kFlagUtf8Name : 0) << c.name;
    EXPECT_EQ(encoded.VersionMadeBy(), c.utf8 ? kVersionMadeByUtf8 : kVersionMadeBy) << c.name;
  }
}

TEST(NameEncoding, DecodingGivesTheNameBack) {
  for (const auto& c : kNames) {
    auto encoded = EncodeEntryName(c.name);
    EXPECT_EQ(DecodeEntryName(encoded.bytes, encoded.Flags(), encoded.VersionMadeBy()), c.name)
        << c.name;
  }
}

TEST(NameEncoding, BackslashesBecomeSlashes) {
  EXPECT_EQ(EncodeEntryName("dir\\x.txt").bytes, "dir/x.txt");
  EXPECT_EQ(DecodeEntryName("dir\\x.txt", 0, kVersionMadeBy), "dir/x.txt");
}

TEST(NameEncoding, Utf8MarksLeaveTheTextAlone) {
  // "ø" as UTF-8 would read as the OEM form of "°" when no mark says UTF-8.
  const std::string slashO = "ø.txt";
  EXPECT_EQ(DecodeEntryName(slashO, archive::kFlagUtf8Name, kVersionMadeBy), slashO);
  EXPECT_EQ(DecodeEntryName(slashO, 0, kVersionMadeByUtf8), slashO);
  EXPECT_EQ(DecodeEntryName(slashO, 0, 0x0B14), slashO);
  EXPECT_EQ(DecodeEntryName(slashO, 0, 0x0314), "\u00B0.txt");
}

TEST(NameEncoding, TextThatIsNoOemFormStaysAsItIs) {
  // Greek cannot be converted to Windows-1252, so nothing is undone.
  EXPECT_EQ(DecodeEntryName("\u03B1.txt", 0, kVersionMadeBy), "\u03B1.txt");
  // The euro sign (0x80) reads as Ç in code page 850, which goes back to
  // 0x80 in code page 850: the OEM form of "Ç".
  EXPECT_EQ(DecodeEntryName("\u20AC", 0, kVersionMadeBy), "\u00C7");
  // "░" would need Windows-1252 0xB0 -> code page 850 0xB0 (light shade),
  // which Windows-1252 lacks: no OEM form, the text stays.
  EXPECT_EQ(DecodeEntryName("\u00B0", 0, kVersionMadeBy), "\u00B0");
}

TEST(NameEncoding, BrokenUtf8IsReplaced) {
  EXPECT_EQ(DecodeEntryName("a\xFF"
                            "b",
                            0x0800, 0),
            "a\uFFFD"
            "b");
  EXPECT_EQ(archive::ToValidUtf8("\xE2\x80"), "\uFFFD\uFFFD");
  EXPECT_EQ(archive::ToValidUtf8("ok \u00F8"), "ok \u00F8");
}

TEST(NameEncoding, SplitAtTheLastSlash) {
  struct Case {
    const char* decoded;
    const char* folder;
    const char* file;
  };
  const Case cases[] = {{"x.txt", "", "x.txt"},
                        {"a/b/x.txt", "a/b/", "x.txt"},
                        {"dir/", "dir/", ""},
                        {"../x", "../", "x"},
                        {"", "", ""}};
  for (const auto& c : cases) {
    auto split = archive::SplitEntryName(c.decoded);
    EXPECT_EQ(split.folder, c.folder) << c.decoded;
    EXPECT_EQ(split.file, c.file) << c.decoded;
  }
}

}  // namespace
