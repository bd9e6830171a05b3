// The file names Windows changes or refuses on its own.
#include "platform/win32/windows_names.h"

#include <windows.h>

#include <array>

namespace platform {

namespace {

wchar_t UpperAscii(wchar_t c) { return c >= L'a' && c <= L'z' ? c - (L'a' - L'A') : c; }

bool EqualsAsciiUpper(std::wstring_view name, std::wstring_view upper) {
  if (name.size() != upper.size()) {
    return false;
  }
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (UpperAscii(name[i]) != upper[i]) {
      return false;
    }
  }
  return true;
}

// COM and LPT take a digit, and Windows counts the superscripts one to
// three as digits there too.
bool IsPortDigit(wchar_t c) {
  return (c >= L'0' && c <= L'9') || c == L'\u00B9' || c == L'\u00B2' || c == L'\u00B3';
}

// Windows opens the device whatever follows the first dot, and blanks
// before that dot do not count.
bool IsDeviceName(std::wstring_view name) {
  std::wstring_view stem = name.substr(0, name.find(L'.'));
  while (!stem.empty() && stem.back() == L' ') {
    stem.remove_suffix(1);
  }
  constexpr std::array<std::wstring_view, 7> kDevices = {L"CON",    L"PRN",     L"AUX",   L"NUL",
                                                         L"CONIN$", L"CONOUT$", L"CLOCK$"};
  for (const std::wstring_view device : kDevices) {
    if (EqualsAsciiUpper(stem, device)) {
      return true;
    }
  }
  return stem.size() == 4 && IsPortDigit(stem[3]) &&
         (EqualsAsciiUpper(stem.substr(0, 3), L"COM") ||
          EqualsAsciiUpper(stem.substr(0, 3), L"LPT"));
}

}  // namespace

bool IsNameWindowsKeeps(std::wstring_view name) {
  if (name.empty() || name.back() == L'.' || name.back() == L' ') {
    return false;
  }
  for (const wchar_t c : name) {
    if (c < 0x20 || std::wstring_view(L"<>:\"|?*").find(c) != std::wstring_view::npos) {
      return false;
    }
  }
  return !IsDeviceName(name);
}

bool IsSameNameToWindows(std::wstring_view a, std::wstring_view b) {
  return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

std::optional<std::wstring> ListedNameAt(const std::wstring& path) {
  WIN32_FIND_DATAW found{};
  HANDLE search =
      ::FindFirstFileExW(path.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    return std::nullopt;
  }
  ::FindClose(search);
  return std::wstring(found.cFileName);
}

}  // namespace platform
