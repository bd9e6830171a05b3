// Where the windowed build keeps its settings: the file beside the program
// when there is one (a build tree, a portable copy); otherwise, for an
// installed program, the user's own file: under $XDG_CONFIG_HOME, with the
// password check also looked up in the system's configuration folders; on
// Windows under %APPDATA%, the password check in that file alone.
#pragma once

#include <string>
#include <vector>

#include "signin/settings_file.h"

namespace signin {

// The settings file's place inside a configuration folder.
inline constexpr const char* kSettingsFolderName = "orv-lomre";
inline constexpr const char* kSettingsFileName = "lomre-gui.ini";

struct SettingsLocation {
  // The file that keeps the window's placement and paths, read and written.
  std::string windowFile;
  SettingsFile::Kind windowFileKind = SettingsFile::Kind::Portable;
  // The files the password check is read from, in order: the first that
  // holds one counts.
  std::vector<std::string> hashFiles;
};

// The settings of the program at `executablePath`, with the environment of
// this process ($XDG_CONFIG_HOME, $HOME, $XDG_CONFIG_DIRS; on Windows
// %APPDATA%, else %USERPROFILE%). A file beside
// the program counts only when it is a readable regular file, not a link.
SettingsLocation LocateSettings(const std::string& executablePath);

// The settings of the running program.
SettingsLocation LocateSettings();

// The `hash` of the first of `location.hashFiles` that holds one that is not
// empty; empty when none does. Every file is read anew.
std::string ReadPasswordHash(const SettingsLocation& location);

}  // namespace signin
