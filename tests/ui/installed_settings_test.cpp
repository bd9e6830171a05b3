// The window of an installed program (no settings file beside the test
// program): placement and paths go to the user's own file under a temporary
// XDG_CONFIG_HOME, owner-only, and come back in the next window.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QLineEdit>
#include <QtTest/QTest>
#include <cstdlib>
#include <memory>

#include "platform/executable_path.h"
#include "platform/file_system.h"
#include "signin/settings_file.h"
#include "test_support.h"
#include "ui/hoved.h"
#include "ui_fakes.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

class InstalledSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The rule only holds while nothing lies beside the test program.
    ASSERT_FALSE(platform::PathExists(signin::SettingsPathFor(platform::ExecutablePath())));
    setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (dir / "xdg").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_CONFIG_DIRS");
  }

  std::unique_ptr<ui::THoved> MakeWindow() {
    ui::HovedServices services;  // no settings path: the window finds its own
    services.prompts = &prompts;
    services.pickers = &pickers;
    return std::make_unique<ui::THoved>(std::move(services));
  }

  TempDir dir;
  std::string configHome = dir / "config";
  std::string userFile = configHome + "/orv-lomre/lomre-gui.ini";
  ui_testing::FakePrompts prompts;
  ui_testing::FakePickers pickers;
};

TEST_F(InstalledSettingsTest, PlacementAndPathsGoToTheUsersFileOwnerOnly) {
  {
    auto window = MakeWindow();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->move(25, 35);
    window->resize(640, 200);
    window->txtFileToEncrypt->setText("/home/kari/Søknad.txt");
    EXPECT_TRUE(window->close());
  }
  EXPECT_TRUE(prompts.shown.empty());
  struct stat info {};
  ASSERT_EQ(stat(userFile.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600U);
  ASSERT_EQ(stat((configHome + "/orv-lomre").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0700U);
  EXPECT_NE(ReadFile(userFile).find("FileToEncrypt=/home/kari/Søknad.txt\n"), std::string::npos);

  auto again = MakeWindow();
  EXPECT_EQ(again->pos(), QPoint(25, 35));
  EXPECT_EQ(again->size(), QSize(640, 200));
  EXPECT_EQ(again->txtFileToEncrypt->text(), "/home/kari/Søknad.txt");
}

TEST_F(InstalledSettingsTest, UnwritableUserFolderIsReportedAndTheWindowStillCloses) {
  // A file where the configuration folder should be: no user, root included,
  // can make the folder.
  WriteFile(configHome, "not a folder");
  auto window = MakeWindow();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  EXPECT_TRUE(window->close());
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(prompts.Lines(), std::vector<std::string>{"[error] Kan ikke skrive til " + userFile});
}

}  // namespace
