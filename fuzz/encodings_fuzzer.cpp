// Hex and Base64 as the cipher component reads keys and vectors in them.
// The input is both bytes to encode and text to decode. Aborts, a finding,
// when:
// - bytes encoded do not decode back to themselves, or the text is not the
//   shape the encoding promises (two upper-case digits a byte; Base64 in
//   groups of four with at most two "=" at the end, no line breaks);
// - text is taken that is not of that shape, or decodes to another number
//   of bytes than its shape holds, or to bytes that encode to other text
//   (Base64 may differ only in the unused bits of its last character).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "crypto/encodings.h"

namespace {

[[noreturn]] void Finding(const char* what, const std::string& text = {}) {
  std::fprintf(stderr, "encodings_fuzzer: %s %s\n", what, text.c_str());
  std::abort();
}

bool IsBase64Character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

// The number of "=" at the end of a text of Base64's shape; -1 when the text
// is not of that shape.
int Base64Padding(const std::string& text) {
  if (text.size() % 4 != 0) {
    return -1;
  }
  std::size_t body = text.size();
  while (body > 0 && text[body - 1] == '=') {
    --body;
  }
  if (text.size() - body > 2) {
    return -1;
  }
  for (std::size_t i = 0; i < body; ++i) {
    if (!IsBase64Character(text[i])) {
      return -1;
    }
  }
  return static_cast<int>(text.size() - body);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  const std::string hex = crypto::ToHex(data, size);
  if (hex.size() != 2 * size || hex.find_first_not_of("0123456789ABCDEF") != std::string::npos) {
    Finding("hex of another shape");
  }
  if (crypto::FromHex(hex) != bytes) {
    Finding("hex does not decode back");
  }
  const std::string base64 = crypto::ToBase64(data, size);
  if (base64.size() != (size + 2) / 3 * 4 ||
      Base64Padding(base64) != static_cast<int>((3 - size % 3) % 3)) {
    Finding("Base64 of another shape", base64);
  }
  if (crypto::FromBase64(base64) != bytes) {
    Finding("Base64 does not decode back", base64);
  }

  // The input as text. Hex ends at the first NUL, as a key's text does.
  const std::string digits(bytes.c_str());
  const std::optional<std::string> fromHex = crypto::FromHex(bytes);
  bool hexShape = digits.size() % 2 == 0;
  for (const char c : digits) {
    hexShape = hexShape && HexValue(c) >= 0;
  }
  if (fromHex.has_value() != hexShape) {
    Finding(hexShape ? "hex refused" : "text taken as hex that is none", digits);
  }
  if (fromHex) {
    std::string upper = digits;
    for (char& c : upper) {
      if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    }
    if (crypto::ToHex(reinterpret_cast<const unsigned char*>(fromHex->data()), fromHex->size()) !=
        upper) {
      Finding("hex decodes to bytes that encode otherwise", digits);
    }
  }
  const std::optional<std::string> fromBase64 = crypto::FromBase64(bytes);
  const int padding = Base64Padding(bytes);
  if (fromBase64.has_value() != (padding >= 0)) {
    Finding(padding >= 0 ? "Base64 refused" : "text taken as Base64 that is none", bytes);
  }
  if (fromBase64) {
    if (fromBase64->size() != bytes.size() / 4 * 3 - static_cast<std::size_t>(padding)) {
      Finding("Base64 decodes to another number of bytes", bytes);
    }
    const std::string again = crypto::ToBase64(
        reinterpret_cast<const unsigned char*>(fromBase64->data()), fromBase64->size());
    // Only the last character before the padding may differ, in its unused bits.
    const std::size_t last = bytes.size() - static_cast<std::size_t>(padding) - 1;
    if (again.size() != bytes.size() ||
        (!bytes.empty() && (again.substr(0, last) != bytes.substr(0, last) ||
                            again.substr(last + 1) != bytes.substr(last + 1)))) {
      Finding("Base64 decodes to bytes that encode otherwise", bytes);
    }
  }
  return 0;
}
