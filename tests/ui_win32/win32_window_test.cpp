// The Windows window tests' message pump and control readers.
#include "win32_window_test.h"

#include <chrono>

#include "ui_win32/wide.h"

namespace ui_win32_testing {

namespace {

void Dispatch(MSG& message, HWND dialog) {
  // A message that IsDialogMessageW takes has already been translated and dispatched, so running
  // it again would handle the key twice.
  if (dialog == nullptr || IsDialogMessageW(dialog, &message) == FALSE) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace

void PumpPending(HWND dialog) {
  MSG message;
  // The null window takes messages for every window of this thread, not just the dialog's.
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    Dispatch(message, dialog);
  }
}

bool PumpUntil(const std::function<bool()>& done, HWND dialog) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    // Sleeps until a message comes or 5 ms pass, so a condition met by another thread is noticed
    // even when no message arrives.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    PumpPending(dialog);
  }
  return true;
}

std::string TextOf(HWND control) { return ui_win32::WindowText(control); }

RECT RectInParent(HWND control) {
  RECT rect{};
  GetWindowRect(control, &rect);
  // The count of 2 maps the rectangle as two corner points, from screen coordinates to the
  // parent's.
  MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

LOGFONTW FontOf(HWND control) {
  LOGFONTW font{};
  const auto handle = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
  GetObjectW(handle, sizeof(font), &font);
  return font;
}

std::wstring ClassOf(HWND control) {
  wchar_t name[64] = {};
  GetClassNameW(control, name, 64);
  return name;
}

}  // namespace ui_win32_testing
