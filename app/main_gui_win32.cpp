// Entry of the windowed build for Windows: always the password gate, then
// the main window, both in the Windows API.

#include <windows.h>
// What builds on windows.h comes after it.
#include <commctrl.h>
#include <objbase.h>

#include <exception>
#include <string>

#include "platform/program_arguments.h"
#include "platform/standard_streams.h"
#include "ui_win32/password_dialog.h"
#include "ui_win32/wide.h"
#include "ui_win32/windowed_start.h"

namespace {

// COM for this thread as a single-threaded apartment, for the whole run:
// the open dialogs need it.
class ComApartment {
 public:
  ComApartment()
      : initialised_(
            SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {
  }
  ~ComApartment() {
    if (initialised_) {
      CoUninitialize();
    }
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  bool initialised_;
};

}  // namespace

int main(int argc, char** argv) {
  if (!platform::FillClosedStandardDescriptors()) {
    return 1;
  }
  const ComApartment apartment;
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  try {
    ui_win32::MainWindowServices services;
    // Batch options mean nothing here; only a single word is looked at, by
    // the main window.
    services.arguments = platform::ProgramArguments(argc, argv);
    return ui_win32::RunWindowed([] { return ui_win32::PasswordDialog::GetPassword(); },
                                 std::move(services));
  } catch (const std::exception& error) {
    MessageBoxW(nullptr, ui_win32::Widen(error.what()).c_str(), L"Programfeil",
                MB_OK | MB_ICONERROR | MB_TASKMODAL);
    return 1;
  }
}
