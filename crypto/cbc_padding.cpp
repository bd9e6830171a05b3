// The padding check of a container's last block.
#include "crypto/cbc_padding.h"

namespace crypto {

unsigned PaddingLength(const unsigned char (&last)[kAesBlockSize]) {
  const unsigned pad = last[kAesBlockSize - 1];
  bool sound = pad >= 1 && pad <= kAesBlockSize;
  for (unsigned i = 0; sound && i < pad; ++i) {
    sound = last[kAesBlockSize - 1 - i] == pad;
  }
  return sound ? pad : 0;
}

}  // namespace crypto
