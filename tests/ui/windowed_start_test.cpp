// The windowed path from the gate's answer to the end of the event loop, and
// the desktop files that let a file manager open containers with it.
#include "ui/windowed_start.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QTimer>

#include "job_texts.h"
#include "jobs/encrypt_job.h"
#include "platform/file_system.h"
#include "test_support.h"
#include "ui_fakes.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// Finds the window by its type among the application's top-level widgets and gives null when there
// is none. The tests use that null as the sign that no window has been made yet, or that it is
// gone once RunWindowed has returned.
ui::THoved* MainWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* window = qobject_cast<ui::THoved*>(widget)) {
      return window;
    }
  }
  return nullptr;
}

// Closes the main window as soon as no job runs in it.
void CloseOnceIdle() {
  // Each timer fires once, so a busy window makes the function arm a new one 10 ms later and the
  // event loop runs on between the tries. The window must still exist when the timer fires.
  QTimer::singleShot(10, [] {
    ui::THoved* window = MainWindow();
    if (window->Busy()) {
      CloseOnceIdle();
    } else {
      window->close();
    }
  });
}

TEST(WindowedStartTest, EmptyPasswordEndsWithoutWindowAndWritesNothing) {
  TempDir dir;
  const std::string settings = dir / "lomre-gui.ini";
  WriteFile(settings, "[Password]\nhash=na\n");
  // Taken after the file is written and before the run, so that a rewrite with the very same bytes
  // would show as well.
  const auto written = platform::LastWriteTime(settings);
  ui_testing::FakePrompts prompts;
  ui::HovedServices services;
  services.settingsPath = settings;
  services.prompts = &prompts;
  bool windowSeen = false;
  const int code = ui::RunWindowed(
      [&windowSeen] {
        // This callback answers in place of the gate, inside RunWindowed, and notes whether a
        // window already exists while the password is asked for.
        windowSeen = MainWindow() != nullptr;
        return std::string();
      },
      services);
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(windowSeen);
  EXPECT_EQ(MainWindow(), nullptr);
  EXPECT_TRUE(prompts.shown.empty());
  EXPECT_EQ(ReadFile(settings), "[Password]\nhash=na\n");
  // Both values are optional, so the first is checked before it is used. Seconds and nanoseconds
  // are compared apart, as a rewrite within the same second differs only in the latter.
  ASSERT_TRUE(written.has_value());
  EXPECT_EQ(platform::LastWriteTime(settings)->seconds, written->seconds);
  EXPECT_EQ(platform::LastWriteTime(settings)->nanoseconds, written->nanoseconds);
}

TEST(WindowedStartTest, AcceptedPasswordReachesTheWindowBeforeItsFirstCommand) {
  TempDir dir;
  const std::string settings = dir / "lomre-gui.ini";
  ASSERT_TRUE(platform::CreateDirectories(dir / "inn"));
  // Nobody types in this test, so the folder the container is decrypted to has to come from the
  // saved settings.
  WriteFile(settings,
            "[Password]\nhash=na\n[LastUsedPaths]\nDecryptToFolder=" + (dir / "inn") + "\n");
  WriteFile(dir / "brev.txt", "Hei!");
  const std::string container = dir / "brev.orvlomre";
  // Sealed with the same password that the gate's callback returns below. A decryption begun
  // before the window had that password could not end with the message for a finished job.
  ASSERT_EQ(jobs::EncryptFile("riktig", dir / "brev.txt", container, false).outcome,
            jobs::JobOutcome::Done);

  ui_testing::FakePrompts prompts;
  // The job's message comes from the first showing; once the job has ended,
  // the user closes.
  prompts.onShow = [] { CloseOnceIdle(); };
  ui::HovedServices services;
  services.settingsPath = settings;
  services.prompts = &prompts;
  services.openFolder = [](const std::string&) {};
  services.arguments = {QString::fromStdString(container)};
  EXPECT_EQ(ui::RunWindowed([] { return std::string("riktig"); }, services), 0);
  EXPECT_EQ(prompts.Lines(), std::vector<std::string>{job_texts::kDecryptDone});
  EXPECT_EQ(ReadFile(dir / "inn/brev.txt"), "Hei!");
  // Closing saved the settings, the installed section kept as it was.
  const std::string saved = ReadFile(settings);
  // Searching backwards from position 0 can match only at the very start, so this checks that the
  // file begins with the text, not merely that it holds it.
  EXPECT_EQ(saved.rfind("[Password]\nhash=na\n[LastUsedPaths]\n", 0), 0U) << saved;
  EXPECT_NE(saved.find("[Placement]\nTop="), std::string::npos) << saved;
  EXPECT_NE(saved.find("EncryptedFile=" + container + "\n"), std::string::npos) << saved;
  EXPECT_EQ(MainWindow(), nullptr);
}

TEST(DesktopFilesTest, DesktopEntryPassesValidation) {
  if (!testing_support::HaveProgram("desktop-file-validate")) {
    GTEST_SKIP() << "desktop-file-validate is not installed (package desktop-file-utils)";
  }
  const auto result = testing_support::RunProcess(
      {"desktop-file-validate", std::string(LOMRE_SOURCE_DIR) + "/ui/data/no.orv.Lomre.desktop"});
  EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
  // The output is checked apart from the exit code, so that a remark which leaves the code at 0
  // fails the test too.
  EXPECT_EQ(result.out + result.err, "");
}

TEST(DesktopFilesTest, InstallGivesLauncherFileTypeAndIcon) {
  if (!testing_support::HaveProgram("update-mime-database")) {
    GTEST_SKIP() << "update-mime-database is not installed (package shared-mime-info)";
  }
  // The install goes to a temporary prefix, so the machine's own programs and file types are left
  // alone.
  TempDir prefix;
  const auto install = testing_support::RunProcess(
      {"cmake", "--install", LOMRE_BUILD_DIR, "--prefix", prefix.path()});
  ASSERT_EQ(install.exitCode, 0) << install.out << install.err;
  EXPECT_TRUE(platform::FileExists(prefix / "bin/lomre-gui"));
  const std::string entry = ReadFile(prefix / "share/applications/no.orv.Lomre.desktop");
  // The line breaks on both sides tie the match to a whole line: a longer key that ends in Exec,
  // or further arguments after %f, would not match.
  EXPECT_NE(entry.find("\nExec=lomre-gui %f\n"), std::string::npos);
  EXPECT_NE(entry.find("\nMimeType=application/x-orvlomre;\n"), std::string::npos);
  EXPECT_TRUE(platform::FileExists(prefix / "share/icons/hicolor/scalable/apps/no.orv.Lomre.svg"));

  // The file type database built from the installed package knows the name.
  const auto update = testing_support::RunProcess({"update-mime-database", prefix / "share/mime"});
  ASSERT_EQ(update.exitCode, 0) << update.err;
  // Each line in globs2 begins with a weight, which is left out of the text searched for.
  EXPECT_NE(ReadFile(prefix / "share/mime/globs2").find("application/x-orvlomre:*.orvlomre"),
            std::string::npos);
}

}  // namespace
