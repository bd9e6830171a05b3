// Environment variables set for one test.
#include "scoped_env.h"

#include <cstdlib>
#include <utility>

namespace testing_support {

// Copies the old value before setting the new one, since setenv may invalidate what getenv
// returned. A variable that was unset leaves old_ empty, so the destructor unsets it again.
ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)) {
  if (const char* old = std::getenv(name_.c_str())) {
    old_ = old;
  }
  Set(value);
}

ScopedEnv::~ScopedEnv() { Set(old_); }

void ScopedEnv::Set(const std::optional<std::string>& value) const { SetEnvVar(name_, value); }

void SetEnvVar(const std::string& name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name.c_str());
  }
}

// POSIX needs just the one variable, so temp_ stays empty here.
ScopedTmpdir::ScopedTmpdir(const std::string& folder) : env_("TMPDIR", folder) {}

}  // namespace testing_support
