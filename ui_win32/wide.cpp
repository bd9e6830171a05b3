// Window texts as UTF-8.
#include "ui_win32/wide.h"

namespace ui_win32 {

std::string WindowText(HWND window) {
  const int length = GetWindowTextLengthW(window);
  if (length <= 0) {
    return {};
  }
  // The extra unit takes the terminating null that GetWindowTextW writes; the resize below drops
  // it again, along with whatever GetWindowTextLengthW counted too many.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
  return Narrow(text);
}

void SetWindowText(HWND window, const std::string& text) {
  SetWindowTextW(window, Widen(text).c_str());
}

}  // namespace ui_win32
