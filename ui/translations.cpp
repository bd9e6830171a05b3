// Loading the Norwegian catalogue of Qt's own texts.
#include "ui/translations.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

namespace ui {

void InstallTranslations(QCoreApplication& app) {
  QLocale::setDefault(QLocale(QLocale::NorwegianBokmal, QLocale::Norway));
  auto* qtTexts = new QTranslator(&app);
  if (qtTexts->load(QStringLiteral(":/i18n/qt_nb.qm"))) {
    QCoreApplication::installTranslator(qtTexts);
  } else {
    delete qtTexts;
  }
}

}  // namespace ui
