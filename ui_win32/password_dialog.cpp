// The password gate's dialog.
#include "ui_win32/password_dialog.h"

#include <windows.h>
// What builds on windows.h comes after it.
#include <commctrl.h>

#include <stdexcept>

#include "platform/executable_path.h"
#include "signin/settings_location.h"
#include "ui_win32/main_layout.h"
#include "ui_win32/wide.h"
#include "ui_win32/win32_prompts.h"

namespace ui_win32 {

namespace {

// Shows a small modal window for typing a password and runs its own message loop until it is
// answered. GetPassword builds the dialog on the stack and hands it to the gate, which drives it
// through Ask, Text and SelectAll. Clicks, keys and closing reach Procedure, which records the
// answer through Finish; the loop in Ask sees that and returns. The window is hidden between
// rounds, not destroyed, so the typed text can still be read after Ask.
constexpr wchar_t kClassName[] = L"OrvLomrePasswordDlg";
// A fixed dialog frame with no buttons in its caption; its own taskbar
// button, as it is the program's only window then.
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT | WS_EX_APPWINDOW;
constexpr int kClientWidth = 201;
constexpr int kClientHeight = 70;

struct GateControl {
  int id = 0;
  const wchar_t* className = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  LayoutRect design;
  const char* text = "";
};

// Positions are client coordinates in the unscaled design, and the order here is the Tab order.
// The buttons line up with the box: it spans 25 to 25 + 156 = 181, and "Avbryt" ends at 106 + 75 =
// 181.
constexpr GateControl kGateControls[] = {
    {kTxtPassword,
     WC_EDITW,
     WS_TABSTOP | ES_PASSWORD | ES_AUTOHSCROLL,
     WS_EX_CLIENTEDGE,
     {25, 8, 156, 21},
     ""},
    {kOKBtn, WC_BUTTONW, WS_TABSTOP | BS_DEFPUSHBUTTON, 0, {25, 35, 75, 25}, "Logg inn"},
    {kCancelBtn, WC_BUTTONW, WS_TABSTOP | BS_PUSHBUTTON, 0, {106, 35, 75, 25}, "Avbryt"},
};

void RegisterWindowClass() {
  // A class name can be registered only once per process, so the static initialiser does it for
  // the first dialog and later ones skip it.
  static const ATOM atom = [] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    // The class starts with the default procedure, so messages sent during creation never reach
    // Procedure before the object is attached.
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszClassName = kClassName;
    windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(1));
    return RegisterClassExW(&windowClass);
  }();
  static_cast<void>(atom);
}

}  // namespace

PasswordDialog::PasswordDialog() {
  RegisterWindowClass();
  const int dpi = DpiOf(nullptr);
  const SIZE outer =
      OuterSize(Scaled(kClientWidth, dpi), Scaled(kClientHeight, dpi), kStyle, kExStyle, dpi);
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  // The work area leaves out the taskbar and need not start at 0, hence the added offset. With a
  // work area from 0 to 1920 and an outer width of 207, left is 1713 / 2 = 856.
  const int left = work.left + (work.right - work.left - outer.cx) / 2;
  const int top = work.top + (work.bottom - work.top - outer.cy) / 2;
  hwnd_ = CreateWindowExW(kExStyle, kClassName, Widen(kGateTitle).c_str(), kStyle, left, top,
                          outer.cx, outer.cy, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (hwnd_ == nullptr) {
    // The destructor does not run after a throw here, and there is no window yet for it to
    // destroy.
    throw std::runtime_error("Kan ikke lage passordvinduet");
  }
  // The object pointer goes in before the procedure is swapped, so Procedure finds it from its
  // first message.
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PasswordDialog::Procedure));
  fonts_ = std::make_unique<WindowFonts>(dpi);
  for (const GateControl& control : kGateControls) {
    const HWND child =
        CreateWindowExW(control.exStyle, control.className, Widen(control.text).c_str(),
                        WS_CHILD | WS_VISIBLE | control.style, Scaled(control.design.left, dpi),
                        Scaled(control.design.top, dpi), Scaled(control.design.width, dpi),
                        Scaled(control.design.height, dpi), hwnd_,
                        // NOLINTNEXTLINE(performance-no-int-to-ptr): a message carries a handle
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(control.id)),
                        GetModuleHandleW(nullptr), nullptr);
    // The control only borrows the font; fonts_ must live as long as the controls do.
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_->Regular()), FALSE);
  }
  // Every typed character shows as "*", whatever the system's own mask is.
  SendMessageW(Control(kTxtPassword), EM_SETPASSWORDCHAR, L'*', 0);
}

PasswordDialog::~PasswordDialog() {
  if (hwnd_ != nullptr) {
    // Destroying the window here takes its controls along while fonts_ still exists, since members
    // are released after this body.
    DestroyWindow(hwnd_);
  }
}

LRESULT CALLBACK PasswordDialog::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // NOLINTNEXTLINE(performance-no-int-to-ptr): a message carries a handle
  auto* self = reinterpret_cast<PasswordDialog*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self != nullptr) {
    switch (message) {
      case WM_COMMAND:
        // Enter and Escape arrive here too: IsDialogMessageW turns them into WM_COMMAND with a
        // high word of 0, which equals BN_CLICKED.
        if (HIWORD(wParam) == BN_CLICKED &&
            (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
          self->Finish(LOWORD(wParam) == IDOK);
        }
        return 0;
      // IsDialogMessageW asks this to learn which button Enter presses; the window class is not a
      // system dialog class, so the answer must come from here.
      case DM_GETDEFID:
        return MAKELRESULT(IDOK, DC_HASDEFID);
      case WM_CLOSE:
        self->Finish(false);
        return 0;
      case WM_NCDESTROY:
        // Clears the handle when the window goes by any route, so the destructor does not destroy
        // it twice.
        self->hwnd_ = nullptr;
        break;
      default:
        break;
    }
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Only sets the flags. The loop in Ask tests done_ after the current message has been handled, and
// the window stays alive.
void PasswordDialog::Finish(bool accepted) {
  accepted_ = accepted;
  done_ = true;
}

bool PasswordDialog::Ask() {
  // Both flags are reset because the same dialog can be asked again after a rejected password.
  done_ = false;
  accepted_ = false;
  ShowWindow(hwnd_, SW_SHOW);
  SetForegroundWindow(hwnd_);
  SetFocus(Control(kTxtPassword));
  MSG message;
  while (!done_) {
    // GetMessageW gives 0 for WM_QUIT and -1 for an error; both leave done_ false, so Ask returns
    // false as for a cancel.
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got <= 0) {
      // The program is asked to end: the loop that comes after hears it too.
      if (got == 0) {
        // GetMessageW has taken WM_QUIT off the queue, so it is posted again with the same exit
        // code.
        PostQuitMessage(static_cast<int>(message.wParam));
      }
      break;
    }
    if (IsDialogMessageW(hwnd_, &message) == FALSE) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  ShowWindow(hwnd_, SW_HIDE);
  return done_ && accepted_;
}

std::string PasswordDialog::Text() const { return WindowText(Control(kTxtPassword)); }

// The range 0 to -1 means the whole text, so the next typed character replaces it.
void PasswordDialog::SelectAll() { SendMessageW(Control(kTxtPassword), EM_SETSEL, 0, -1); }

std::string PasswordDialog::GetPassword() {
  const std::string executable = platform::ExecutablePath();
  Win32Prompts prompts(signin::DefaultMessageTitle(executable));
  PasswordDialog dialog;
  return signin::RunPasswordGate(dialog, prompts, signin::LocateSettings(executable));
}

std::string PasswordDialog::GetPassword(const std::string& settingsPath,
                                        interfaces::IPrompts& prompts,
                                        const crypto::CryptFactory& cryptFactory) {
  PasswordDialog dialog;
  return signin::RunPasswordGate(dialog, prompts, settingsPath, cryptFactory);
}

}  // namespace ui_win32
