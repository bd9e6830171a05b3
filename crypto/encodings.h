// Hex and Base64, and choosing one of them by its name as the cipher
// component's settings give it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace crypto {

// Upper-case hex digits, two per byte.
std::string ToHex(const unsigned char* data, std::size_t size);
// Standard Base64 with "=" padding and no line breaks.
std::string ToBase64(const unsigned char* data, std::size_t size);

// The bytes the text stands for; nullopt when it is no valid hex (digits in
// either case, an even count) or Base64 (a multiple of four characters).
std::optional<std::string> FromHex(const std::string& text);
std::optional<std::string> FromBase64(const std::string& text);

// By encoding name in any letter case: "hex" or "base64"; nullopt for any
// other name.
std::optional<std::string> EncodeByName(const unsigned char* data, std::size_t size,
                                        const std::string& encoding);
// As above, and "ascii" takes the text's own bytes; nullopt for an unknown
// name or text that does not decode.
std::optional<std::string> DecodeByName(const std::string& text, const std::string& encoding);

}  // namespace crypto
