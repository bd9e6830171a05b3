// Environment variables set for one test, on Windows: in the C runtime's
// copy, which getenv reads, and in the process's own, which
// GetEnvironmentVariableW and child processes see.
#include "scoped_env.h"

#include <stdlib.h>
#include <windows.h>

#include "platform/win32/wide_text.h"

namespace testing_support {

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)) {
  if (const wchar_t* old = _wgetenv(platform::Widen(name_).c_str())) {
    old_ = platform::Narrow(old);
  }
  Set(value);
}

ScopedEnv::~ScopedEnv() { Set(old_); }

void ScopedEnv::Set(const std::optional<std::string>& value) const { SetEnvVar(name_, value); }

void SetEnvVar(const std::string& utf8Name, const std::optional<std::string>& value) {
  const std::wstring name = platform::Widen(utf8Name);
  // An empty value removes the variable from the C runtime's copy.
  const std::wstring text = value ? platform::Widen(*value) : std::wstring();
  _wputenv_s(name.c_str(), text.c_str());
  SetEnvironmentVariableW(name.c_str(), value ? text.c_str() : nullptr);
}

ScopedTmpdir::ScopedTmpdir(const std::string& folder) : env_("TMP", folder) {
  temp_.emplace("TEMP", folder);
}

}  // namespace testing_support
