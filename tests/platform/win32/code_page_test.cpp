// The code pages by Windows' own converter give what the other builds give.
#include "platform/code_page.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace {

using platform::AnsiToOem;
using platform::AnsiToUtf8;
using platform::OemToAnsi;
using platform::Utf8ToAnsi;

// Converts strings between UTF-8, the ANSI code page and the OEM code page and compares the
// results with fixed bytes. Utf8ToAnsi returns an optional, because UTF-8 input may be malformed
// or have no ANSI counterpart, while the other three conversions return a plain string. The tests
// go from chosen cases, through a round trip of all byte values, to complete tables between the
// two code pages, and end with one name taken through the whole chain.
std::string Bytes(std::initializer_list<unsigned char> bytes) {
  // Taking unsigned char lets callers write values such as 0xF8 in braces without a narrowing
  // error where char is signed. The iterator constructor copies NUL bytes like others.
  return std::string(bytes.begin(), bytes.end());
}

std::string EveryByte() {
  std::string all;
  // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
  // never end.
  for (int b = 0; b < 256; ++b) {
    all.push_back(static_cast<char>(b));
  }
  return all;
}

TEST(Win32CodePage, Utf8AndWindows1252BothWays) {
  struct Case {
    const char* name;
    std::string utf8;
    std::string ansi;  // empty when there is none
    bool convertible;
  };
  const Case cases[] = {
      {"ASCII", "plain.txt", "plain.txt", true},
      {"o with stroke", "S\u00F8knad", Bytes({'S', 0xF8, 'k', 'n', 'a', 'd'}), true},
      {"euro sign", "\u20AC", Bytes({0x80}), true},
      {"single right quotation mark", "\u203A", Bytes({0x9B}), true},
      {"undefined 0x81", "\u0081", Bytes({0x81}), true},
      {"undefined 0x8D", "\u008D", Bytes({0x8D}), true},
      {"undefined 0x8F", "\u008F", Bytes({0x8F}), true},
      {"undefined 0x90", "\u0090", Bytes({0x90}), true},
      {"undefined 0x9D", "\u009D", Bytes({0x9D}), true},
      {"a NUL inside", std::string("a\0b", 3), std::string("a\0b", 3), true},
      {"Omega: not in Windows-1252", "\u03A9mega", "", false},
      {"A with macron: no best fit to A", "\u0100", "", false},
      {"outside the BMP", "\U0001F600", "", false},
      {"cut sequence", "\xC3", "", false},
      {"overlong slash", "\xC0\xAF", "", false},
      {"encoded surrogate", "\xED\xA0\x80", "", false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", "", false},
      {"stray continuation byte", "a\x80z", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto ansi = Utf8ToAnsi(c.utf8);
    // Fatal on a mismatch, so that the dereference below is reached only when there is a value.
    ASSERT_EQ(ansi.has_value(), c.convertible);
    if (c.convertible) {
      EXPECT_EQ(*ansi, c.ansi);
      // Only convertible cases are taken back, since the others have no ANSI form to start from.
      EXPECT_EQ(AnsiToUtf8(c.ansi), c.utf8);
    }
  }
  // An optional without a value never equals a string, so empty input has to convert to an empty
  // result and not be refused.
  EXPECT_EQ(Utf8ToAnsi(""), std::string());
  EXPECT_EQ(AnsiToUtf8(""), "");
}

TEST(Win32CodePage, EveryAnsiByteSurvivesUtf8) {
  const std::string all = EveryByte();
  // The way back must accept every character the way out produces, the five undefined bytes
  // included. Two bytes sharing one character would also show here, as only one of them could come
  // back.
  const auto back = Utf8ToAnsi(AnsiToUtf8(all));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, all);
}

// Every byte of each code page in the other, as glibc's tables give them
// (with the five undefined Windows-1252 bytes as C1 controls): a container's
// names must come out the same on every system.
TEST(Win32CodePage, Windows1252And850TablesMatchTheOtherBuilds) {
  // The position in the table is the input byte and the entry there is the expected output.
  const char oemOfEveryAnsiByte[] =
      "\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F"
      "\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1A\x1B\x1C\x1D\x1E\x1F"
      "\x20\x21\x22\x23\x24\x25\x26\x27\x28\x29\x2A\x2B\x2C\x2D\x2E\x2F"
      "\x30\x31\x32\x33\x34\x35\x36\x37\x38\x39\x3A\x3B\x3C\x3D\x3E\x3F"
      "\x40\x41\x42\x43\x44\x45\x46\x47\x48\x49\x4A\x4B\x4C\x4D\x4E\x4F"
      "\x50\x51\x52\x53\x54\x55\x56\x57\x58\x59\x5A\x5B\x5C\x5D\x5E\x5F"
      "\x60\x61\x62\x63\x64\x65\x66\x67\x68\x69\x6A\x6B\x6C\x6D\x6E\x6F"
      "\x70\x71\x72\x73\x74\x75\x76\x77\x78\x79\x7A\x7B\x7C\x7D\x7E\x7F"
      "\x3F\x3F\x3F\x9F\x3F\x3F\x3F\x3F\x3F\x3F\x3F\x3F\x3F\x3F\x3F\x3F"
      "\x3F\x3F\x3F\x3F\x3F\x3F\x3F\x3F\x3F\x3F\x3F\x3F\x3F\x3F\x3F\x3F"
      "\xFF\xAD\xBD\x9C\xCF\xBE\xDD\xF5\xF9\xB8\xA6\xAE\xAA\xF0\xA9\xEE"
      "\xF8\xF1\xFD\xFC\xEF\xE6\xF4\xFA\xF7\xFB\xA7\xAF\xAC\xAB\xF3\xA8"
      "\xB7\xB5\xB6\xC7\x8E\x8F\x92\x80\xD4\x90\xD2\xD3\xDE\xD6\xD7\xD8"
      "\xD1\xA5\xE3\xE0\xE2\xE5\x99\x9E\x9D\xEB\xE9\xEA\x9A\xED\xE8\xE1"
      "\x85\xA0\x83\xC6\x84\x86\x91\x87\x8A\x82\x88\x89\x8D\xA1\x8C\x8B"
      "\xD0\xA4\x95\xA2\x93\xE4\x94\xF6\x9B\x97\xA3\x96\x81\xEC\xE7\x98";
  const char ansiOfEveryOemByte[] =
      "\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F"
      "\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1A\x1B\x1C\x1D\x1E\x1F"
      "\x20\x21\x22\x23\x24\x25\x26\x27\x28\x29\x2A\x2B\x2C\x2D\x2E\x2F"
      "\x30\x31\x32\x33\x34\x35\x36\x37\x38\x39\x3A\x3B\x3C\x3D\x3E\x3F"
      "\x40\x41\x42\x43\x44\x45\x46\x47\x48\x49\x4A\x4B\x4C\x4D\x4E\x4F"
      "\x50\x51\x52\x53\x54\x55\x56\x57\x58\x59\x5A\x5B\x5C\x5D\x5E\x5F"
      "\x60\x61\x62\x63\x64\x65\x66\x67\x68\x69\x6A\x6B\x6C\x6D\x6E\x6F"
      "\x70\x71\x72\x73\x74\x75\x76\x77\x78\x79\x7A\x7B\x7C\x7D\x7E\x7F"
      "\xC7\xFC\xE9\xE2\xE4\xE0\xE5\xE7\xEA\xEB\xE8\xEF\xEE\xEC\xC4\xC5"
      "\xC9\xE6\xC6\xF4\xF6\xF2\xFB\xF9\xFF\xD6\xDC\xF8\xA3\xD8\xD7\x83"
      "\xE1\xED\xF3\xFA\xF1\xD1\xAA\xBA\xBF\xAE\xAC\xBD\xBC\xA1\xAB\xBB"
      "\x3F\x3F\x3F\x3F\x3F\xC1\xC2\xC0\xA9\x3F\x3F\x3F\x3F\xA2\xA5\x3F"
      "\x3F\x3F\x3F\x3F\x3F\x3F\xE3\xC3\x3F\x3F\x3F\x3F\x3F\x3F\x3F\xA4"
      "\xF0\xD0\xCA\xCB\xC8\x3F\xCD\xCE\xCF\x3F\x3F\x3F\x3F\xA6\xCC\x3F"
      "\xD3\xDF\xD4\xD2\xF5\xD5\xB5\xFE\xDE\xDA\xDB\xD9\xFD\xDD\xAF\xB4"
      "\xAD\xB1\x3F\xBE\xB6\xA7\xF7\xB8\xB0\xA8\xB7\xB9\xB3\xB2\x3F\xA0";
  // The literals above start with a NUL: take all 256 bytes of each.
  static_assert(sizeof(oemOfEveryAnsiByte) == 257 && sizeof(ansiOfEveryOemByte) == 257);
  // The array size of 257 counts the terminating NUL the compiler adds; the explicit length of 256
  // leaves it out.
  const std::string oem(oemOfEveryAnsiByte, 256);
  const std::string ansi(ansiOfEveryOemByte, 256);
  const std::string all = EveryByte();
  // Single bytes come first so that a failure names the byte, printed in hex. The whole string
  // afterwards shows that a conversion neither stops at the leading NUL nor changes the length.
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    EXPECT_EQ(AnsiToOem(one), oem.substr(static_cast<std::size_t>(b), 1)) << std::hex << b;
    EXPECT_EQ(OemToAnsi(one), ansi.substr(static_cast<std::size_t>(b), 1)) << std::hex << b;
  }
  EXPECT_EQ(AnsiToOem(all), oem);
  EXPECT_EQ(OemToAnsi(all), ansi);
}

TEST(Win32CodePage, NorwegianNameToOemAndBack) {
  // The two letters outside ASCII have different bytes in each code page: the o with stroke goes
  // from F8 to 9B, the A with ring from C5 to 8F. The ASCII letters, the space and the dot keep
  // theirs.
  const auto ansi = Utf8ToAnsi("S\u00F8knad \u00C5se.txt");
  ASSERT_TRUE(ansi.has_value());
  const std::string oem = AnsiToOem(*ansi);
  EXPECT_EQ(oem, Bytes({'S', 0x9B, 'k', 'n', 'a', 'd', ' ', 0x8F, 's', 'e', '.', 't', 'x', 't'}));
  EXPECT_EQ(OemToAnsi(oem), *ansi);
  EXPECT_EQ(AnsiToOem(""), "");
  EXPECT_EQ(OemToAnsi(""), "");
}

}  // namespace
