// The one way the cipher layer reports failure: an exception derived from
// ECryptoError, whose what() is the text shown to the user.
#pragma once

#include <stdexcept>

namespace crypto {

// Anything in this layer that fails: settings that do not make a cipher, a
// hash or an encoding that is unknown, a file that cannot be read or
// written, a container that does not decrypt.
class ECryptoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The container could not be written; its old content, if any, is kept.
class EContainerWrite : public ECryptoError {
 public:
  using ECryptoError::ECryptoError;
};

}  // namespace crypto
