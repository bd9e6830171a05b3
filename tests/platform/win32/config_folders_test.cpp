// The configuration folders on Windows: the user's roaming application data,
// and no folder of the system's.
#include "platform/config_folders.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "scoped_env.h"

namespace {

using testing_support::ScopedEnv;

TEST(Win32ConfigFolders, UserFolderIsTheRoamingApplicationData) {
  ScopedEnv appData("APPDATA", "D:\\Profiler\\kari\\Roaming");
  ScopedEnv profile("USERPROFILE", "C:\\Users\\kari");
  EXPECT_EQ(platform::UserConfigFolder(), "D:\\Profiler\\kari\\Roaming");
  // Without %APPDATA%, or with it empty, the folder it stands for.
  for (const std::optional<std::string>& value :
       {std::optional<std::string>(), std::optional<std::string>("")}) {
    appData.Set(value);
    EXPECT_EQ(platform::UserConfigFolder(), "C:\\Users\\kari\\AppData\\Roaming");
  }
}

TEST(Win32ConfigFolders, SystemHasNone) { EXPECT_TRUE(platform::SystemConfigFolders().empty()); }

}  // namespace
