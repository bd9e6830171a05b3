// One code point at a time to and from UTF-8, for the platform layer's own
// sources: the code pages' tables and the check that a text is UTF-8.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Decodes one UTF-8 sequence at `pos` and moves `pos` past it. Empty for an
// invalid sequence (overlong forms, surrogates and values above U+10FFFF
// included); `pos` then stays where it was.
std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t& pos);

// Appends the UTF-8 form of code point `cp` (at most U+10FFFF).
void AppendUtf8(std::string& out, char32_t cp);

}  // namespace platform
