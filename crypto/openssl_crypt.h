// The name the cipher component has carried since it was first built over
// OpenSSL, which is still its library on Linux.
#pragma once

#include "crypto/cipher_component.h"

namespace crypto {

using OpenSslCrypt = CipherComponent;

}  // namespace crypto
