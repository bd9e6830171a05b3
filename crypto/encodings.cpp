// Hex and Base64 through OpenSSL, chosen by name.
#include "crypto/encodings.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "platform/ascii_case.h"

namespace crypto {

std::string ToHex(const unsigned char* data, std::size_t size) {
  if (size == 0) {
    return {};
  }
  std::string text(size * 2 + 1, '\0');
  std::size_t length = 0;
  if (OPENSSL_buf2hexstr_ex(text.data(), text.size(), &length, data, size, '\0') != 1) {
    return {};
  }
  text.resize(length > 0 ? length - 1 : 0);  // length counts the terminating zero
  return text;
}

std::string ToBase64(const unsigned char* data, std::size_t size) {
  std::string text(4 * ((size + 2) / 3) + 1, '\0');
  const int length =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), data, static_cast<int>(size));
  text.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  return text;
}

std::optional<std::string> FromHex(const std::string& text) {
  if (text.empty()) {
    return std::string();
  }
  std::string bytes(text.size() / 2 + 1, '\0');
  std::size_t length = 0;
  if (OPENSSL_hexstr2buf_ex(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), &length,
                            text.c_str(), '\0') != 1) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

std::optional<std::string> FromBase64(const std::string& text) {
  if (text.empty()) {
    return std::string();
  }
  if (text.size() % 4 != 0) {
    return std::nullopt;
  }
  std::string bytes(text.size() / 4 * 3, '\0');
  const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                     reinterpret_cast<const unsigned char*>(text.data()),
                                     static_cast<int>(text.size()));
  if (length < 0) {
    return std::nullopt;
  }
  // EVP_DecodeBlock counts the bytes that the "=" padding stands for.
  std::size_t padding = 0;
  for (auto it = text.rbegin(); it != text.rend() && *it == '=' && padding < 2; ++it) {
    ++padding;
  }
  bytes.resize(static_cast<std::size_t>(length) - padding);
  return bytes;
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
