// The cipher stream of a container: AES-CBC with PKCS#7 padding (OpenSSL
// EVP) into an atomically replaced file.
#pragma once

#include <openssl/evp.h>

#include <memory>
#include <string>

#include "jobs/encrypt_stream.h"

namespace jobs {

// Creates the temporary file beside `target` and sets up `cipher` under
// `key` and `iv` (their lengths must suit it). Raises EContainerWrite when
// the file cannot be created or the cipher cannot start.
std::unique_ptr<TEncryptStream> OpenAesFileStream(const EVP_CIPHER* cipher, const std::string& key,
                                                  const std::string& iv, const std::string& target);

// The last OpenSSL error as text; clears the queue.
std::string OpenSslErrorText();

// The reason a write of `target` failed, in the window's language.
std::string WriteFailureText(const std::error_code& code, const std::string& target);

}  // namespace jobs
