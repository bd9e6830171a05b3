// PKCS#7 padding of the last block, checked by our own code after the
// library deciphered it without padding: a wrong key turns the block into
// noise whose last byte alone often looks like padding, so every padding
// byte is checked.
#pragma once

#include "crypto/aes_block.h"

namespace crypto {

// The padding length of the deciphered last block, 1 to 16; 0 when it does
// not check.
unsigned PaddingLength(const unsigned char (&last)[kAesBlockSize]);

}  // namespace crypto
