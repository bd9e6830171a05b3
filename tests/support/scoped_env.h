// Environment variables set for one test: the old value, or its absence,
// comes back when the object goes away.
#pragma once

#include <optional>
#include <string>

namespace testing_support {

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

// $TMPDIR pointed at `folder` for the life of the object.
class ScopedTmpdir {
 public:
  explicit ScopedTmpdir(const std::string& folder) : env_("TMPDIR", folder) {}

 private:
  ScopedEnv env_;
};

}  // namespace testing_support
