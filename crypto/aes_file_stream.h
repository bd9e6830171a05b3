// The cipher stream of a container: AES-CBC with PKCS#7 padding
// (crypto/cbc_encryptor.h) into an atomically replaced file.
#pragma once

#include <memory>
#include <string>

#include "crypto/cbc_encryptor.h"
#include "crypto/cipher_library.h"
#include "crypto/encrypt_stream.h"

namespace crypto {

// Creates the temporary file beside `target` and enciphers into it with
// `aes` from the vector `iv` (one block). Raises EContainerWrite when the
// file cannot be created.
std::unique_ptr<IEncryptStream> OpenAesFileStream(std::unique_ptr<AesCbc> aes,
                                                  const std::string& iv, const std::string& target);

}  // namespace crypto
