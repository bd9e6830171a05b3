// Where the system keeps programs' settings: the folder of the user's own,
// and the folders an administrator fills for every user. Each program keeps
// its files in a folder of its own inside them.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The user's configuration folder, by this process's environment:
// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config; on
// Windows the roaming application data, %APPDATA%, else the folder it stands
// for under the user's profile.
std::string UserConfigFolder();

// The system's configuration folders, the one that counts most first: the
// absolute paths in $XDG_CONFIG_DIRS (":" between them), else /etc/xdg.
// Windows has none: empty there.
std::vector<std::string> SystemConfigFolders();

}  // namespace platform
