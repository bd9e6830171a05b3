// The process environment and the user's home folder, from Windows' own
// (UTF-16) environment block.
#include "platform/environment.h"

#include <windows.h>

#include "platform/win32/wide_text.h"

namespace platform {

std::optional<std::string> EnvironmentVariable(const std::string& name) {
  const std::wstring wideName = Widen(name);
  std::wstring value(256, L'\0');
  for (;;) {
    // A variable set to the empty text gives 0 as well, but leaves no error.
    ::SetLastError(ERROR_SUCCESS);
    const DWORD length =
        ::GetEnvironmentVariableW(wideName.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) {
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND || wideName.empty()) {
        return std::nullopt;
      }
      return std::string();
    }
    if (length < value.size()) {
      value.resize(length);
      return Narrow(value);
    }
    // Too small: `length` is the size needed, its terminating zero included.
    value.resize(length);
  }
}

std::string HomeFolder() {
  if (const auto profile = EnvironmentVariable("USERPROFILE"); profile && !profile->empty()) {
    return *profile;
  }
  const std::string drive = EnvironmentVariable("HOMEDRIVE").value_or("");
  const std::string path = EnvironmentVariable("HOMEPATH").value_or("");
  if (path.empty()) {
    return {};
  }
  return drive + path;
}

}  // namespace platform
