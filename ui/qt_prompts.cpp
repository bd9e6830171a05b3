// The windowed build's prompts as Qt message boxes.
#include "ui/qt_prompts.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

namespace ui {

namespace {

// Room the window manager takes from a title bar for its buttons and icon.
constexpr int kTitleBarRoom = 120;

// A message box sizes itself to its text, never to its caption: a spacer
// keeps it wide enough that the caption is not cut.
int Exec(QMessageBox& box) {
  box.setTextFormat(Qt::PlainText);
  const int captionWidth = QFontMetrics(box.font()).horizontalAdvance(box.windowTitle());
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    grid->addItem(
        new QSpacerItem(captionWidth + kTitleBarRoom, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
        grid->rowCount(), 0, 1, grid->columnCount());
  }
  return box.exec();
}

}  // namespace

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
  Exec(box);
}

interfaces::MessageAnswer QtPrompts::SystemMessageBox(const std::string& text,
                                                      const std::string& caption,
                                                      interfaces::MessageButtons buttons) {
  if (buttons == interfaces::MessageButtons::Ok) {
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(caption), DisplayText(text),
                    QMessageBox::Ok);
    Exec(box);
    return interfaces::MessageAnswer::Ok;
  }
  QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(caption), DisplayText(text),
                  QMessageBox::Yes | QMessageBox::No);
  box.setDefaultButton(QMessageBox::Yes);
  box.setEscapeButton(QMessageBox::No);
  return Exec(box) == QMessageBox::Yes ? interfaces::MessageAnswer::Yes
                                       : interfaces::MessageAnswer::No;
}

interfaces::MessageAnswer QtPrompts::Confirm(const std::string& text) {
  QMessageBox box(QMessageBox::Question, QCoreApplication::translate("ui::QtPrompts", "Bekreft"),
                  DisplayText(text), QMessageBox::Yes | QMessageBox::No);
  box.setDefaultButton(QMessageBox::Yes);
  box.setEscapeButton(QMessageBox::No);
  return Exec(box) == QMessageBox::No ? interfaces::MessageAnswer::No
                                      : interfaces::MessageAnswer::Yes;
}

void QtPrompts::ShowError(const std::string& text) {
  QMessageBox box(QMessageBox::Critical, title_, DisplayText(text), QMessageBox::Ok);
  Exec(box);
}

}  // namespace ui
