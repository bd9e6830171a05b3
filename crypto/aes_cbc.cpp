// What AesCbc does the same over every cipher library: an empty run does
// nothing, and enciphering hands the caller the chain for its next call.
#include <cstring>

#include "crypto/cipher_library.h"

namespace crypto {

void AesCbc::Encrypt(unsigned char (&chain)[kAesBlockSize], const unsigned char* in,
                     unsigned char* out, std::size_t size) {
  if (size == 0) {
    return;
  }
  Run(true, chain, in, out, size);
  std::memcpy(chain, out + size - kAesBlockSize, kAesBlockSize);
}

void AesCbc::Decrypt(const unsigned char* chain, const unsigned char* in, unsigned char* out,
                     std::size_t size) {
  if (size == 0) {
    return;
  }
  Run(false, chain, in, out, size);
}

}  // namespace crypto
