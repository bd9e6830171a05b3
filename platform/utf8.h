// One code point at a time to and from UTF-8, for the platform layer's own
// sources: the code pages' tables, the check that a text is UTF-8, and
// secrets read from a UTF-16 file.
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

// Decodes one UTF-16 code point (a unit, or a pair of surrogates) at `pos`
// and moves `pos` past it. Empty for a surrogate without its partner; `pos`
// then stays where it was.
std::optional<char32_t> DecodeUtf16(std::u16string_view units, std::size_t& pos);

// Appends the UTF-8 form of code point `cp` (at most U+10FFFF).
void AppendUtf8(std::string& out, char32_t cp);

}  // namespace platform
