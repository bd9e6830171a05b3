// Entry of the windowed build: always the password gate, then the main window.
#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <exception>

#include "platform/interrupt_cleanup.h"
#include "platform/standard_streams.h"
#include "ui/password_dlg.h"
#include "ui/translations.h"
#include "ui/windowed_start.h"

int main(int argc, char** argv) {
  // Before anything opens a descriptor of its own.
  if (!platform::FillClosedStandardDescriptors()) {
    return 1;
  }
  // Before Qt starts any thread.
  platform::InstallInterruptCleanup();
  QApplication app(argc, argv);
  ui::InstallTranslations(app);
  QGuiApplication::setDesktopFileName(QStringLiteral("no.orv.Lomre"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/no.orv.Lomre.svg")));
  try {
    ui::HovedServices services;
    // Batch options mean nothing here; only a single word is looked at, by
    // the main window.
    services.arguments = QApplication::arguments().mid(1);
    return ui::RunWindowed([] { return ui::TPasswordDlg::GetPassword(); }, std::move(services));
  } catch (const std::exception& error) {
    QMessageBox::critical(nullptr, QCoreApplication::translate("main", "Programfeil"),
                          QString::fromStdString(error.what()));
    return 1;
  }
}
