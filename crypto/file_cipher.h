// AES-CBC with PKCS#7 padding of a whole file into another, streamed in
// fixed-size chunks so memory does not grow with the file.
#pragma once

#include <openssl/types.h>

#include <cstddef>
#include <string>

#include "interfaces/progress.h"

namespace crypto {

// Bytes read and ciphered per step.
inline constexpr std::size_t kFileChunkSize = std::size_t{1} << 20;

// Encrypts or decrypts `source` into `target` with `cipher` under `key` and
// `iv` (sizes already checked against the cipher). The target appears only
// when the whole file went through; an encrypted target is forced to disk
// first. Calls `progress` after each chunk. On failure returns false with
// `error` saying what failed.
bool CipherFile(const EVP_CIPHER* cipher, const std::string& key, const std::string& iv,
                bool encrypt, const std::string& source, const std::string& target,
                const interfaces::ProgressCallback& progress, std::string& error);

}  // namespace crypto
