// The AES block: the unit CBC chains and PKCS#7 pads to, whatever the key.
#pragma once

#include <cstddef>

namespace crypto {

inline constexpr std::size_t kAesBlockSize = 16;

}  // namespace crypto
