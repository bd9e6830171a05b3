// The password gate's dialog: one password box, "Logg inn" and "Avbryt".
// GetPassword runs the whole gate and gives the accepted password.
#pragma once

#include <QDialog>
#include <string>

#include "crypto/crypt_component.h"
#include "interfaces/prompts.h"
#include "signin/password_gate.h"

class QLineEdit;
class QPushButton;

namespace ui {

class TPasswordDlg : public QDialog, public signin::IPasswordDialog {
  Q_OBJECT

 public:
  explicit TPasswordDlg(QWidget* parent = nullptr);

  // Shows the gate until a password is accepted or the user gives up, with
  // the settings files LocateSettings finds and message boxes titled after
  // the executable. The accepted password exactly as typed, or empty.
  static std::string GetPassword();
  // The same with every outside part given.
  static std::string GetPassword(const std::string& settingsPath, interfaces::IPrompts& prompts,
                                 const crypto::CryptFactory& cryptFactory = {});

  bool Ask() override;
  std::string Text() const override;
  void SelectAll() override;

  QLineEdit* txtPassword;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
};

}  // namespace ui
