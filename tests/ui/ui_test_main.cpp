// Runs the window tests inside one QApplication, on the offscreen platform
// with one 1280 by 800 screen unless another platform is asked for.
#include <gtest/gtest.h>

#include <QApplication>

#include "ui/translations.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" LOMRE_TEST_SCREEN);
  }
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  ui::InstallTranslations(app);
  return RUN_ALL_TESTS();
}
