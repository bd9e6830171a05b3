// A whole file sealed into a container or a container opened into a file:
// a plain copy through the component's encrypting stream or decrypting
// view, so these operations cipher exactly as the jobs do.
#pragma once

#include <string>

#include "crypto/crypt_component.h"

namespace crypto {

// Encrypts `source` into `target` under the component's settings. The
// target appears only when the whole file went through, forced to disk
// first. Raises ECryptoError saying what failed; nothing is left behind.
void EncryptFileToFile(ICryptComponent& crypt, const std::string& source,
                       const std::string& target);

// Decrypts `source` into `target`, readable by its owner only and not
// forced to disk (plain data that lives for one job). The target appears
// only when the whole file went through. Raises ECryptoError saying what
// failed; nothing is left behind.
void DecryptFileToFile(ICryptComponent& crypt, const std::string& source,
                       const std::string& target);

}  // namespace crypto
