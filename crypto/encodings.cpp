// Hex, ours; Base64 through the cipher library; chosen by name.
#include "crypto/encodings.h"

#include <string_view>

#include "crypto/cipher_library.h"
#include "platform/ascii_case.h"

namespace crypto {

namespace {

// The value of a hex digit in either case; -1 for any other character.
int HexValue(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

// Whether every character of `text` is one of Base64's 64.
bool IsBase64Alphabet(std::string_view text) {
  for (const char c : text) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!letter && !(c >= '0' && c <= '9') && c != '+' && c != '/') {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string ToHex(const unsigned char* data, std::size_t size) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    text.push_back(kDigits[data[i] >> 4]);
    text.push_back(kDigits[data[i] & 15]);
  }
  return text;
}

std::string ToBase64(const unsigned char* data, std::size_t size) {
  return EncodeBase64(data, size);
}

std::optional<std::string> FromHex(const std::string& text) {
  // The text ends at its first NUL, as a key's text always has.
  const std::string_view digits(text.c_str());
  if (digits.size() % 2 != 0) {
    return std::nullopt;
  }
  std::string bytes;
  bytes.reserve(digits.size() / 2);
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    const int high = HexValue(digits[i]);
    const int low = HexValue(digits[i + 1]);
    if (high < 0 || low < 0) {
      return std::nullopt;
    }
    bytes.push_back(static_cast<char>(high * 16 + low));
  }
  return bytes;
}

std::optional<std::string> FromBase64(const std::string& text) {
  if (text.empty()) {
    return std::string();
  }
  if (text.size() % 4 != 0) {
    return std::nullopt;
  }
  // The library's decoder skips blanks at the end and takes "=" anywhere in
  // the last group ("l==D", "===="): only the alphabet is taken, with at
  // most two "=" and only at the very end.
  const std::size_t body = text.find_last_not_of('=') + 1;
  if (text.size() - body > 2 || !IsBase64Alphabet(std::string_view(text).substr(0, body))) {
    return std::nullopt;
  }
  return DecodeBase64(text);
}

std::optional<std::string> EncodeByName(const unsigned char* data, std::size_t size,
                                        const std::string& encoding) {
  const std::string name = platform::LowerAscii(encoding);
  if (name == "hex") {
    return ToHex(data, size);
  }
  if (name == "base64") {
    return ToBase64(data, size);
  }
  return std::nullopt;
}

std::optional<std::string> DecodeByName(const std::string& text, const std::string& encoding) {
  const std::string name = platform::LowerAscii(encoding);
  if (name == "hex") {
    return FromHex(text);
  }
  if (name == "base64") {
    return FromBase64(text);
  }
  if (name == "ascii") {
    return text;
  }
  return std::nullopt;
}

}  // namespace crypto
