// The windowed build's start: password gate, settings and main window.
#include "ui_win32/windowed_start.h"

namespace ui_win32 {

int RunWindowed(const std::function<std::string()>& getPassword, MainWindowServices services) {
  const std::string password = getPassword();
  if (password.empty()) {
    return 0;
  }
  services.endsProgram = true;
  MainWindow window(std::move(services));
  window.SetPassword(password);
  window.Show(SW_SHOWNORMAL);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    // Tab, the arrow keys and Escape move and act as in a dialog.
    const HWND hwnd = window.Handle();
    if (hwnd == nullptr || IsDialogMessageW(hwnd, &message) == FALSE) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  return 0;
}

}  // namespace ui_win32
