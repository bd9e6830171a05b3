// The password gate's dialog.
#include "ui/password_dlg.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "platform/executable_path.h"
#include "signin/settings_location.h"
#include "ui/qt_prompts.h"
#include "ui/screen_fit.h"

namespace ui {

namespace {
// Builds a small modal password box and lends it to signin::RunPasswordGate, together with the
// prompts. The constructor creates and places the controls once; Ask then positions and runs the
// box and reports whether it was accepted, and Text reads the field. Both GetPassword overloads
// keep the dialog on the stack, so it lasts exactly as long as the gate runs.
constexpr int kDesignWidth = 201;
// Room the window manager takes from a title bar for its buttons and icon.
constexpr int kTitleBarRoom = 120;
}  // namespace

TPasswordDlg::TPasswordDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint),
      txtPassword(new QLineEdit(this)),
      OKBtn(new QPushButton(tr("Logg inn"), this)),
      CancelBtn(new QPushButton(tr("Avbryt"), this)) {
  setObjectName(QStringLiteral("PasswordDlg"));
  setWindowTitle(tr(" Orv Lomre: Oppgi passord"));
  // The designed 201 pixels, or wider where the title would be cut; the
  // controls keep their places, centred in the width.
  const int width =
      std::max(kDesignWidth, fontMetrics().horizontalAdvance(windowTitle()) + kTitleBarRoom);
  // A title 160 pixels wide gives a width of 280, so shift is (280 - 201) / 2 = 39 and the field
  // starts at 64. At the designed width shift is 0.
  const int shift = (width - kDesignWidth) / 2;
  setFixedSize(width, 70);

  txtPassword->setObjectName(QStringLiteral("txtPassword"));
  txtPassword->setEchoMode(QLineEdit::Password);
  // Every typed character shows as "*", whatever the style's own mask is.
  txtPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
  txtPassword->setGeometry(shift + 25, 8, 156, 21);
  txtPassword->setAccessibleName(tr("Passord"));

  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  OKBtn->setGeometry(shift + 25, 35, 75, 25);
  OKBtn->setDefault(true);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  CancelBtn->setGeometry(shift + 106, 35, 75, 25);
  // A push button in a dialog is auto-default unless told otherwise; without this, OKBtn would
  // lose the default role when the focus moves to CancelBtn.
  CancelBtn->setAutoDefault(false);
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);  // Escape rejects too

  setTabOrder(txtPassword, OKBtn);
  setTabOrder(OKBtn, CancelBtn);
}

// Closing only hides the dialog, so text typed earlier is still in the field on the next call.
bool TPasswordDlg::Ask() {
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
  // Comes after the centring, because FitOnScreen picks the screen from the window's current
  // centre.
  FitOnScreen(*this);
  txtPassword->setFocus();
  return exec() == QDialog::Accepted;
}

// Gives the text as UTF-8, untrimmed.
std::string TPasswordDlg::Text() const { return txtPassword->text().toStdString(); }

void TPasswordDlg::SelectAll() { txtPassword->selectAll(); }

std::string TPasswordDlg::GetPassword() {
  const std::string executable = platform::ExecutablePath();
  QtPrompts prompts(QString::fromStdString(signin::DefaultMessageTitle(executable)));
  TPasswordDlg dialog;
  return signin::RunPasswordGate(dialog, prompts, signin::LocateSettings(executable));
}

std::string TPasswordDlg::GetPassword(const std::string& settingsPath,
                                      interfaces::IPrompts& prompts,
                                      const crypto::CryptFactory& cryptFactory) {
  TPasswordDlg dialog;
  return signin::RunPasswordGate(dialog, prompts, settingsPath, cryptFactory);
}

}  // namespace ui
