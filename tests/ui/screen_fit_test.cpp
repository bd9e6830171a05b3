// The window and every box on the screen they open on: cut to its free
// area and moved onto it, titles not cut. ctest runs these once for each
// scale factor a desktop uses (QT_SCALE_FACTOR 1, 1.5 and 2) on a 1280 by
// 800 screen, so at 2 the screen is 640 by 400 of Qt's pixels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest/QTest>

#include "test_support.h"
#include "ui/hoved.h"
#include "ui/password_dlg.h"
#include "ui/path_pickers.h"
#include "ui/qt_prompts.h"
#include "ui_fakes.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteFile;

// Room the window manager takes from a title bar for its buttons.
constexpr int kTitleBarButtons = 100;

QRect FreeArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

void ExpectOnScreen(const QWidget& window, const std::string& what) {
  const QRect area = FreeArea();
  EXPECT_TRUE(area.contains(window.frameGeometry()))
      << what << " at " << window.frameGeometry().x() << "," << window.frameGeometry().y() << " "
      << window.frameGeometry().width() << "x" << window.frameGeometry().height() << " on "
      << area.width() << "x" << area.height();
  EXPECT_GE(window.width(),
            window.fontMetrics().horizontalAdvance(window.windowTitle()) + kTitleBarButtons)
      << what << ": the title \"" << window.windowTitle().toStdString() << "\" is cut";
}

void CheckNextModal(const std::string& what, int* checked) {
  QTimer::singleShot(0, [what, checked] {
    QWidget* modal = QApplication::activeModalWidget();
    ASSERT_NE(modal, nullptr) << what;
    QTest::qWait(50);
    ExpectOnScreen(*modal, what);
    ++*checked;
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      dialog->reject();
    }
  });
}

TEST(ScreenFitTest, MainWindowWithASavedPlacementOffTheScreenFitsAndShowsItsCommands) {
  TempDir dir;
  // Saved on a larger screen: wider than this one and off its lower right.
  WriteFile(dir / "lomre-gui.ini",
            "[Password]\nhash=na\n[Placement]\nTop=700\nLeft=1100\nWidth=1400\nHeight=198\n");
  ui_testing::FakePrompts prompts;
  ui::HovedServices services;
  services.settingsPath = dir / "lomre-gui.ini";
  services.prompts = &prompts;
  ui::THoved window(std::move(services));
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QCoreApplication::processEvents();
  ExpectOnScreen(window, "the main window");
  for (const QPushButton* command : {window.btnEncrypt, window.btnDecrypt}) {
    const QRect placed(command->mapTo(&window, QPoint(0, 0)), command->size());
    EXPECT_TRUE(window.rect().contains(placed)) << command->text().toStdString();
    EXPECT_TRUE(command->isVisible());
  }
}

TEST(ScreenFitTest, EveryBoxAndDialogFits) {
  TempDir dir;
  ui::TPasswordDlg gate;
  int checked = 0;
  CheckNextModal("the password gate", &checked);
  gate.Ask();

  ui::QtPrompts boxes(QString::fromUtf8(ui::kApplicationTitle));
  CheckNextModal("the overwrite question", &checked);
  boxes.SystemMessageBox("Overskrive gamle filer?", "Filen(e) finnes fra før",
                         interfaces::MessageButtons::YesNo);
  CheckNextModal("the lock prompt", &checked);
  boxes.SystemMessageBox("Lukk programmet som har denne filen åpen før du klikker Ok: a.txt",
                         "Filen er låst av ett annet program", interfaces::MessageButtons::Ok);
  CheckNextModal("the age question", &checked);
  boxes.Confirm("Filen er gamlere enn en time, er det riktig fil?");
  CheckNextModal("a message", &checked);
  boxes.ShowMessage("Filen er ferdig kryptert: " + std::string(300, 'a'));

  QWidget owner;
  QFileDialog folders(&owner);
  ui::SetUpFolderDialog(folders);
  ui::QtPathPickers pickers(&owner, &folders);
  CheckNextModal("the file dialog", &checked);
  pickers.ChooseFile("Velg fil som skal dekrypteres.", "Orv kryptert |*.orvlomre", dir.path());
  CheckNextModal("the folder dialog", &checked);
  pickers.ChooseFolder("Velg mappe for dekryptert fil", dir.path() + "/");
  EXPECT_EQ(checked, 7);
}

}  // namespace
