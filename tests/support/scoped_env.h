// Environment variables set for one test: the old value, or its absence,
// comes back when the object goes away.
#pragma once

#include <optional>
#include <string>

namespace testing_support {

// Sets `name` to `value` in this process (nullopt unsets it), where both
// the C runtime and child processes see it.
void SetEnvVar(const std::string& name, const std::optional<std::string>& value);

class ScopedEnv {
 public:
  // Sets `name` to `value`; nullopt unsets it.
  ScopedEnv(std::string name, const std::optional<std::string>& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

  // Changes the value again; the one from before the object is still what
  // comes back.
  void Set(const std::optional<std::string>& value) const;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// The temporary folder pointed at `folder` for the life of the object:
// $TMPDIR, or on Windows %TMP% and %TEMP% (GetTempPathW reads them).
class ScopedTmpdir {
 public:
  explicit ScopedTmpdir(const std::string& folder);

 private:
  ScopedEnv env_;
  std::optional<ScopedEnv> temp_;  // %TEMP% beside %TMP% on Windows
};

}  // namespace testing_support
