// The cipher stream of a container: AES-CBC with PKCS#7 padding (OpenSSL
// EVP) into an atomically replaced file.
#pragma once

#include <openssl/evp.h>

#include <cstddef>
#include <memory>
#include <string>

#include "crypto/encrypt_stream.h"

namespace crypto {

// Bytes ciphered per step: the buffer stays bounded whatever a caller hands
// over in one Write.
inline constexpr std::size_t kStreamChunkSize = std::size_t{1} << 20;

// Creates the temporary file beside `target` and sets up `cipher` under
// `key` and `iv` (their lengths must suit it). Raises EContainerWrite when
// the file cannot be created or the cipher cannot start.
std::unique_ptr<IEncryptStream> OpenAesFileStream(const EVP_CIPHER* cipher, const std::string& key,
                                                  const std::string& iv, const std::string& target);

}  // namespace crypto
