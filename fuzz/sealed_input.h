// The fuzzer's bytes as the archive inside a container: sealed with the
// password every target uses, as the programs seal (AES-256-CBC, PKCS#7).
#pragma once

#include <openssl/evp.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "crypto/crypt_component.h"

namespace fuzzing {

// The password, and its SHA-256 digest: the container's key.
inline constexpr const char* kPassword = "pw";
inline constexpr unsigned char kKey[32] = {
    0x30, 0xc9, 0x52, 0xfa, 0xb1, 0x22, 0xc3, 0xf9, 0x75, 0x9f, 0x02, 0xa6, 0xd9, 0x5c, 0x37, 0x58,
    0xb2, 0x46, 0xb4, 0xfe, 0xe2, 0x39, 0x95, 0x7b, 0x2d, 0x4f, 0xee, 0x46, 0xe2, 0x61, 0x70, 0xc4};

// Writes the input, sealed, to `container`; raises std::runtime_error when
// the cipher library fails.
inline void WriteSealed(const std::uint8_t* data, std::size_t size, const std::string& container) {
  const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                            EVP_CIPHER_CTX_free);
  const auto* iv = reinterpret_cast<const unsigned char*>(crypto::kContainerIv);
  std::string out(size + 32, '\0');
  auto* to = reinterpret_cast<unsigned char*>(out.data());
  int written = 0;
  int last = 0;
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, kKey, iv) != 1 ||
      EVP_EncryptUpdate(ctx.get(), to, &written, data, static_cast<int>(size)) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), to + written, &last) != 1) {
    throw std::runtime_error("the cipher cannot seal the input");
  }
  std::ofstream(container, std::ios::binary | std::ios::trunc).write(out.data(), written + last);
}

}  // namespace fuzzing
