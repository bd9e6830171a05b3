// The password gate's dialog in the Windows API: one password box, "Logg
// inn" and "Avbryt". GetPassword runs the whole gate and gives the accepted
// password.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "crypto/crypt_component.h"
#include "interfaces/prompts.h"
#include "signin/password_gate.h"
#include "ui_win32/screen_dpi.h"

namespace ui_win32 {

// The ids of the gate's controls, by which tests find them too; the two
// buttons are the system's OK and Cancel, which Enter and Escape press.
enum GateControlId : int { kTxtPassword = 201, kOKBtn = IDOK, kCancelBtn = IDCANCEL };

inline constexpr const char* kGateTitle = " Orv Lomre: Oppgi passord";

class PasswordDialog : public signin::IPasswordDialog {
 public:
  // Creates the dialog, hidden, centred on the screen.
  PasswordDialog();
  ~PasswordDialog() override;
  PasswordDialog(const PasswordDialog&) = delete;
  PasswordDialog& operator=(const PasswordDialog&) = delete;

  // Shows the gate until a password is accepted or the user gives up, with
  // the settings files LocateSettings finds and message boxes titled after
  // the executable. The accepted password exactly as typed, or empty.
  static std::string GetPassword();
  // The same with every outside part given.
  static std::string GetPassword(const std::string& settingsPath, interfaces::IPrompts& prompts,
                                 const crypto::CryptFactory& cryptFactory = {});

  // Shows the dialog and runs its modal loop until "Logg inn" or "Avbryt"
  // (Enter, Escape); hidden again afterwards.
  bool Ask() override;
  std::string Text() const override;
  void SelectAll() override;

  HWND Handle() const { return hwnd_; }
  HWND Control(int id) const { return GetDlgItem(hwnd_, id); }

 private:
  static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  void Finish(bool accepted);

  HWND hwnd_ = nullptr;
  std::unique_ptr<WindowFonts> fonts_;
  bool done_ = false;
  bool accepted_ = false;
};

}  // namespace ui_win32
