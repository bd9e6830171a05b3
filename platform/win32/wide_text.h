// UTF-8 text, as the rest of the program holds it, to and from the UTF-16
// text that Windows' own functions take, for the Windows sources of the
// platform layer only.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// UTF-8 to UTF-16; a byte that is no part of valid UTF-8 becomes U+FFFD.
std::wstring Widen(std::string_view utf8);
// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string Narrow(std::wstring_view utf16);

}  // namespace platform
