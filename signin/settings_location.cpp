// Where the windowed build finds and keeps its settings file.
#include "signin/settings_location.h"

#include <optional>
#include <string_view>

#include "platform/environment.h"
#include "platform/executable_path.h"
#include "platform/file_system.h"
#include "platform/replace_file.h"

namespace signin {

namespace {

std::string SettingsFileIn(const std::string& folder) {
  return platform::JoinPath(
      platform::JoinPath(platform::WithoutTrailingSeparator(folder), kSettingsFolderName),
      kSettingsFileName);
}

#ifdef _WIN32

// The user's roaming application data: %APPDATA%, else the folder it stands
// for under the user's profile.
std::string UserConfigFolder() {
  if (const auto appData = platform::EnvironmentVariable("APPDATA"); appData && !appData->empty()) {
    return *appData;
  }
  return platform::JoinPath(platform::JoinPath(platform::HomeFolder(), "AppData"), "Roaming");
}

#else

// A path from an XDG variable counts only when it is absolute; relative ones
// are ignored, as the base directory rules say.
bool IsAbsolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

std::string UserConfigFolder() {
  if (const auto configHome = platform::EnvironmentVariable("XDG_CONFIG_HOME");
      configHome && IsAbsolute(*configHome)) {
    return *configHome;
  }
  return platform::HomeFolder() + "/.config";
}

std::vector<std::string> SystemConfigFolders() {
  std::vector<std::string> folders;
  const std::string dirs = platform::EnvironmentVariable("XDG_CONFIG_DIRS").value_or("");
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

#endif

}  // namespace

SettingsLocation LocateSettings(const std::string& executablePath) {
  SettingsLocation location;
  const std::string beside = SettingsPathFor(executablePath);
  // One that is too large counts too, and then reads as broken.
  if (platform::IsReadableFile(beside, platform::LinkPolicy::Ignore)) {
    location.windowFile = beside;
    location.hashFiles = {beside};
    return location;
  }
  location.windowFile = SettingsFileIn(UserConfigFolder());
  location.windowFileKind = SettingsFile::Kind::Installed;
#ifndef _WIN32
  // An administrator's password check, where one is set, comes before the
  // user's own. Windows has no such folders: there the user's file alone.
  for (const std::string& folder : SystemConfigFolders()) {
    location.hashFiles.push_back(SettingsFileIn(folder));
  }
#endif
  location.hashFiles.push_back(location.windowFile);
  return location;
}

SettingsLocation LocateSettings() { return LocateSettings(platform::ExecutablePath()); }

std::string ReadPasswordHash(const SettingsLocation& location) {
  // An installed program's files are all read alike: a link or anything
  // unreadable counts as no file.
  for (const std::string& file : location.hashFiles) {
    std::string hash = SettingsFile(file, location.windowFileKind)
                           .ReadString(kPasswordSection, kHashKey, std::string());
    if (!hash.empty()) {
      return hash;
    }
  }
  return {};
}

}  // namespace signin
