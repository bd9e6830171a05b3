// The windowed build's prompts as Qt message boxes.
#include "ui/qt_prompts.h"

#include <QMessageBox>
#include <QPushButton>

namespace ui {

QtPrompts::QtPrompts(QString title) : title_(std::move(title)) {}

QString QtPrompts::DisplayText(const std::string& text) {
  QString display = QString::fromStdString(text);
  display.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
  return display;
}

// Boxes have no owner, so Qt centres them on the screen; they are modal to
// the whole application all the same.
void QtPrompts::ShowMessage(const std::string& text) {
  QMessageBox box(QMessageBox::NoIcon, title_, DisplayText(text), QMessageBox::Ok);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

interfaces::MessageAnswer QtPrompts::SystemMessageBox(const std::string& text,
                                                      const std::string& caption,
                                                      interfaces::MessageButtons buttons) {
  if (buttons == interfaces::MessageButtons::Ok) {
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(caption), DisplayText(text),
                    QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
    return interfaces::MessageAnswer::Ok;
  }
  QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(caption), DisplayText(text),
                  QMessageBox::Yes | QMessageBox::No);
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(QMessageBox::Yes);
  box.setEscapeButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes ? interfaces::MessageAnswer::Yes
                                        : interfaces::MessageAnswer::No;
}

interfaces::MessageAnswer QtPrompts::Confirm(const std::string& text) {
  QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), DisplayText(text),
                  QMessageBox::Yes | QMessageBox::No);
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(QMessageBox::Yes);
  box.setEscapeButton(QMessageBox::No);
  return box.exec() == QMessageBox::No ? interfaces::MessageAnswer::No
                                       : interfaces::MessageAnswer::Yes;
}

void QtPrompts::ShowError(const std::string& text) {
  QMessageBox box(QMessageBox::Critical, title_, DisplayText(text), QMessageBox::Ok);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace ui
