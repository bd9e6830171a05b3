// The process environment and the user's home folder, for the layers that
// must not ask the operating system themselves.
#pragma once

#include <optional>
#include <string>

namespace platform {

// The value of an environment variable; empty when it is not set (a variable
// set to the empty text gives the empty text).
std::optional<std::string> EnvironmentVariable(const std::string& name);

// The user's home folder: $HOME when set and not empty, else the folder the
// user database gives for the real user; on Windows %USERPROFILE%, else
// %HOMEDRIVE%%HOMEPATH%. Empty when neither tells.
std::string HomeFolder();

}  // namespace platform
