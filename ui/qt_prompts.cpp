#include "ui/qt_prompts.h"

#include <QMessageBox>
#include <QPushButton>

namespace ui {

TQtPrompts::TQtPrompts(QString title) : title_(std::move(title)) {}

QString TQtPrompts::DisplayText(const std::string& text) {
  QString display = QString::fromStdString(text);
  display.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
  return display;
}

// Boxes have no owner, so Qt centres them on the screen; they are modal to
// the whole application all the same.
void TQtPrompts::ShowMessage(const std::string& text) {
  QMessageBox box(QMessageBox::NoIcon, title_, DisplayText(text), QMessageBox::Ok);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

jobs::MessageAnswer TQtPrompts::SystemMessageBox(const std::string& text,
                                                 const std::string& caption,
                                                 jobs::MessageButtons buttons) {
  if (buttons == jobs::MessageButtons::Ok) {
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(caption), DisplayText(text),
                    QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
    return jobs::MessageAnswer::Ok;
  }
  QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(caption), DisplayText(text),
                  QMessageBox::Yes | QMessageBox::No);
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(QMessageBox::Yes);
  box.setEscapeButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes ? jobs::MessageAnswer::Yes : jobs::MessageAnswer::No;
}

jobs::MessageAnswer TQtPrompts::Confirm(const std::string& text) {
  QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), DisplayText(text),
                  QMessageBox::Yes | QMessageBox::No);
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(QMessageBox::Yes);
  box.setEscapeButton(QMessageBox::No);
  return box.exec() == QMessageBox::No ? jobs::MessageAnswer::No : jobs::MessageAnswer::Yes;
}

void TQtPrompts::ShowError(const std::string& text) {
  QMessageBox box(QMessageBox::Critical, title_, DisplayText(text), QMessageBox::Ok);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace ui
