// Tests of the two code pages, and of decoding UTF-16 one code point at a time.
#include "platform/code_page.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/utf8.h"

namespace {

using platform::AnsiToOem;
using platform::AnsiToUtf8;
using platform::IsValidUtf8;
using platform::OemToAnsi;
using platform::Utf8ToAnsi;

TEST(CodePage, AnsiRoundTripsEveryByte) {
  // Windows-1252 gives every byte a character (the five undefined ones map to
  // the C1 controls), so all 256 bytes survive the trip through UTF-8.
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  auto back = Utf8ToAnsi(AnsiToUtf8(all));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, all);
}

TEST(CodePage, KnownAnsiCharacters) {
  struct Case {
    unsigned char byte;
    const char* utf8;
  };
  const Case cases[] = {
      {0x41, "A"},      {0x80, "\u20AC"},  // euro sign
      {0x9B, "\u203A"}, {0xF8, "\u00F8"}, {0xC5, "\u00C5"}, {0x81, "\u0081"},
      {0x8D, "\u008D"}, {0x8F, "\u008F"}, {0x90, "\u0090"}, {0x9D, "\u009D"},
  };
  for (const auto& c : cases) {
    std::string byte(1, static_cast<char>(c.byte));
    EXPECT_EQ(AnsiToUtf8(byte), c.utf8) << std::hex << int{c.byte};
    EXPECT_EQ(Utf8ToAnsi(c.utf8), byte) << std::hex << int{c.byte};
  }
}

TEST(CodePage, Utf8ToAnsiRejectsWhatTheCodePageLacksOrBrokenText) {
  EXPECT_FALSE(Utf8ToAnsi("\u03B1\u03B2").has_value());  // Greek
  EXPECT_FALSE(Utf8ToAnsi("\u0100").has_value());        // A with macron
  EXPECT_FALSE(Utf8ToAnsi("\xC3").has_value());          // cut sequence
  EXPECT_FALSE(Utf8ToAnsi("\xC0\xAF").has_value());      // overlong "/"
  EXPECT_EQ(Utf8ToAnsi(""), std::string());
}

TEST(CodePage, OemConversionsOfNorwegianAndGermanLetters) {
  // ANSI bytes and their code page 850 counterparts.
  struct Case {
    unsigned char ansi;
    unsigned char oem;
  };
  const Case cases[] = {{0xF8, 0x9B}, {0xD8, 0x9D}, {0xE5, 0x86}, {0xC5, 0x8F},
                        {0xE6, 0x91}, {0xC6, 0x92}, {0xFC, 0x81}, {0xE9, 0x82}};
  for (const auto& c : cases) {
    std::string a(1, static_cast<char>(c.ansi));
    std::string o(1, static_cast<char>(c.oem));
    EXPECT_EQ(AnsiToOem(a), o) << std::hex << int{c.ansi};
    EXPECT_EQ(OemToAnsi(o), a) << std::hex << int{c.oem};
  }
}

TEST(CodePage, MissingCharactersBecomeQuestionMarks) {
  EXPECT_EQ(AnsiToOem("\x80"), "?");  // euro sign: not in code page 850
  EXPECT_EQ(AnsiToOem("\x81"), "?");  // U+0081: not in code page 850
  EXPECT_EQ(OemToAnsi("\xB0"), "?");  // light shade: not in Windows-1252
  EXPECT_EQ(AnsiToOem("plain.txt"), "plain.txt");
}

TEST(CodePage, ValidUtf8) {
  EXPECT_TRUE(IsValidUtf8(""));
  EXPECT_TRUE(IsValidUtf8("S\u00F8knad \u03B1 \U0001F600"));
  EXPECT_FALSE(IsValidUtf8("\xFF"));
  EXPECT_FALSE(IsValidUtf8("\xE2\x80"));          // cut
  EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));      // surrogate
  EXPECT_FALSE(IsValidUtf8("\xF4\x90\x80\x80"));  // above U+10FFFF
  EXPECT_FALSE(IsValidUtf8("\xE0\x80\xAF"));      // overlong
}

// UTF-16 one code point at a time: a unit, a pair of surrogates, and a
// surrogate without its partner, which is refused and leaves the position.
TEST(Utf16, CodePointsAndLoneSurrogates) {
  struct Case {
    std::u16string units;
    std::optional<char32_t> cp;
    std::size_t next;  // the position after the call
  };
  const Case cases[] = {
      {u"A", U'A', 1},
      {u"\u00E5x", U'\u00E5', 1},
      {u"\uFFFF", U'\uFFFF', 1},
      {u"\U0001F600!", U'\U0001F600', 2},
      {u"\U0010FFFF", U'\U0010FFFF', 2},
      {std::u16string(1, char16_t{0xD83D}), std::nullopt, 0},                 // high, then the end
      {std::u16string{char16_t{0xD83D}, u'A'}, std::nullopt, 0},              // high, then no low
      {std::u16string{char16_t{0xDE00}, char16_t{0xD83D}}, std::nullopt, 0},  // low first
  };
  for (const Case& c : cases) {
    std::size_t pos = 0;
    EXPECT_EQ(platform::DecodeUtf16(c.units, pos), c.cp) << static_cast<unsigned>(c.units[0]);
    EXPECT_EQ(pos, c.next);
  }
  std::string text;
  platform::AppendUtf8(text, U'\U0001F600');
  EXPECT_EQ(text, "\xF0\x9F\x98\x80");
}

}  // namespace
