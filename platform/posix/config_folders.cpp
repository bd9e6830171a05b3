// The configuration folders of the XDG base directory rules.
#include "platform/config_folders.h"

#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/environment.h"

namespace platform {

namespace {

// A path from an XDG variable counts only when it is absolute; relative ones
// are ignored, as the base directory rules say.
bool IsAbsolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

}  // namespace

std::string UserConfigFolder() {
  if (const auto configHome = EnvironmentVariable("XDG_CONFIG_HOME");
      configHome && IsAbsolute(*configHome)) {
    return *configHome;
  }
  return HomeFolder() + "/.config";
}

std::vector<std::string> SystemConfigFolders() {
  std::vector<std::string> folders;
  const std::string dirs = EnvironmentVariable("XDG_CONFIG_DIRS").value_or("");
  std::size_t start = 0;
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) {
      end = dirs.size();
    }
    const std::string folder = dirs.substr(start, end - start);
    if (IsAbsolute(folder)) {
      folders.push_back(folder);
    }
    start = end + 1;
  }
  if (folders.empty()) {
    folders.emplace_back("/etc/xdg");
  }
  return folders;
}

}  // namespace platform
