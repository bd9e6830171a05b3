// The cipher stream of a container: AES-CBC with PKCS#7 padding (OpenSSL
// EVP) into an atomically replaced file.
#pragma once

#include <openssl/evp.h>

#include <memory>
#include <string>

#include "crypto/encrypt_stream.h"

namespace crypto {

// Creates the temporary file beside `target` and sets up `cipher` under
// `key` and `iv` (their lengths must suit it). Raises EContainerWrite when
// the file cannot be created or the cipher cannot start.
std::unique_ptr<EncryptStream> OpenAesFileStream(const EVP_CIPHER* cipher, const std::string& key,
                                                 const std::string& iv, const std::string& target);

}  // namespace crypto
