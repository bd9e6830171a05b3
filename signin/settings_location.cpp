// Where the windowed build finds and keeps its settings file.
#include "signin/settings_location.h"

#include "platform/config_folders.h"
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
  location.windowFile = SettingsFileIn(platform::UserConfigFolder());
  location.windowFileKind = SettingsFile::Kind::Installed;
  // An administrator's password check, where one is set, comes before the
  // user's own. Windows has no such folders: there the user's file alone.
  for (const std::string& folder : platform::SystemConfigFolders()) {
    location.hashFiles.push_back(SettingsFileIn(folder));
  }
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
