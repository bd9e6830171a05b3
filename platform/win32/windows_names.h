// The file names Windows changes or refuses on its own, and the name a
// file is known by, for the Windows sources of the platform layer only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// False for a name Windows would not keep as it is: a device name (CON,
// PRN, AUX, NUL, COM0-COM9, LPT0-LPT9, CONIN$, CONOUT$, CLOCK$, with any
// extension, in any letter case), a name that ends in a dot or a blank
// (dropped when the name is used), or one that holds <>:"|?* (a colon
// names a stream of another file) or a control character.
bool IsNameWindowsKeeps(std::wstring_view name);

// True when Windows takes `a` and `b` for one name: letter case aside,
// ordinally, as the file systems compare.
bool IsSameNameToWindows(std::wstring_view a, std::wstring_view b);

// The name of the file that `path` reaches, as its folder lists it: the
// long name where `path` ends in a file's short (8.3) name. Empty when
// nothing is there or the folder cannot be read.
std::optional<std::wstring> ListedNameAt(const std::wstring& path);

}  // namespace platform
