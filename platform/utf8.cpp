// One code point at a time to and from UTF-8, and from UTF-16.
#include "platform/utf8.h"

namespace platform {

// Converts single code points and keeps the caller's position as the only state: the decoders
// advance it on success alone, so a caller can loop until the end of the text. They read at the
// position unchecked, so it must be inside the text.
std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t& pos) {
  auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byteAt(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  std::size_t length = 0;
  char32_t cp = 0;
  // Smallest value that needs this length; C0 80 decodes to 0, below 0x80, and is refused as
  // overlong.
  char32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    cp = lead & 0x1F;
    minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    cp = lead & 0x0F;
    minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    cp = lead & 0x07;
    minimum = 0x10000;
  } else {
    return std::nullopt;
  }
  if (pos + length > text.size()) {
    return std::nullopt;
  }
  for (std::size_t i = 1; i < length; ++i) {
    unsigned char next = byteAt(pos + i);
    if ((next & 0xC0) != 0x80) {
      return std::nullopt;
    }
    // Each following byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    cp = (cp << 6) | (next & 0x3F);
  }
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    return std::nullopt;
  }
  pos += length;
  return cp;
}

std::optional<char32_t> DecodeUtf16(std::u16string_view units, std::size_t& pos) {
  const char32_t first = units[pos];
  if (first < 0xD800 || first > 0xDFFF) {
    ++pos;
    return first;
  }
  // A low surrogate cannot come first, and a high one needs a unit after it.
  if (first > 0xDBFF || pos + 1 >= units.size()) {
    return std::nullopt;
  }
  const char32_t second = units[pos + 1];
  if (second < 0xDC00 || second > 0xDFFF) {
    return std::nullopt;
  }
  pos += 2;
  // Each surrogate carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
  return 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00);
}

// The value is not checked here, so surrogates would be encoded as three bytes.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    // U+1F600 becomes F0 9F 98 80.
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace platform
