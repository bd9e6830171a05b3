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

// `path` as Windows itself would make it absolute (against the current
// folder, "." and ".." resolved, trailing dots and blanks of the last part
// dropped); as it is when that fails.
std::wstring FullPath(const std::wstring& path);

// The UTF-8 `path` as Windows' file functions take it, of any length: a
// path that reaches the old limit of MAX_PATH characters is made full
// (FullPath) and given the "\\?\" prefix ("\\?\UNC\" for a share), which
// lifts the limit on every Windows; a shorter one is only widened, and
// Windows treats it as it always has.
std::wstring WidePath(std::string_view path);

}  // namespace platform
