// The Base64 test vectors of RFC 4648 (section 10), for the encoding itself
// and for the cipher component that chooses it by name.
#pragma once

#include <utility>

namespace crypto_testing {

inline constexpr std::pair<const char*, const char*> kBase64Vectors[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
};

}  // namespace crypto_testing
