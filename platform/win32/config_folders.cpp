// The configuration folder of a Windows user: the roaming application data.
#include "platform/config_folders.h"

#include <optional>

#include "platform/environment.h"
#include "platform/file_system.h"

namespace platform {

std::string UserConfigFolder() {
  if (const auto appData = EnvironmentVariable("APPDATA"); appData && !appData->empty()) {
    return *appData;
  }
  return JoinPath(JoinPath(HomeFolder(), "AppData"), "Roaming");
}

// Windows has no folders of the kind.
std::vector<std::string> SystemConfigFolders() { return {}; }

}  // namespace platform
