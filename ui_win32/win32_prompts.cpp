// Message boxes of the Windows view.
#include "ui_win32/win32_prompts.h"

#include <windows.h>
// What builds on windows.h comes after it.
#include <commctrl.h>

#include <utility>

#include "ui_win32/wide.h"

namespace ui_win32 {

Win32Prompts::Win32Prompts(std::string title, std::function<HWND()> owner)
    : title_(std::move(title)), owner_(std::move(owner)) {}

std::wstring Win32Prompts::DisplayText(const std::string& text) {
  std::wstring wide = Widen(text);
  std::wstring display;
  display.reserve(wide.size() + 4);
  for (std::size_t i = 0; i < wide.size(); ++i) {
    if (wide[i] == L'\n') {
      // LF CR and a lone LF both become CR LF.
      display += L"\r\n";
      if (i + 1 < wide.size() && wide[i + 1] == L'\r') {
        ++i;
      }
    } else {
      display += wide[i];
    }
  }
  return display;
}

HWND Win32Prompts::Owner() const { return owner_ ? owner_() : nullptr; }

void Win32Prompts::Box(const std::string& text, const std::string& caption, UINT icon) {
  const HWND owner = Owner();
  // Without an owner the box is modal to every window of the thread.
  const UINT modality = owner != nullptr ? MB_APPLMODAL : MB_TASKMODAL;
  MessageBoxW(owner, DisplayText(text).c_str(), Widen(caption).c_str(),
              MB_OK | icon | modality | MB_SETFOREGROUND);
}

bool Win32Prompts::AskYesNo(const std::string& text, const std::string& caption, PCWSTR icon) {
  const std::wstring content = DisplayText(text);
  const std::wstring title = Widen(caption);
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof(config);
  config.hwndParent = Owner();
  // Escape and the close box answer No; Yes is the default.
  config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
  config.dwCommonButtons = TDCBF_YES_BUTTON | TDCBF_NO_BUTTON;
  config.pszWindowTitle = title.c_str();
  config.pszContent = content.c_str();
  config.nDefaultButton = IDYES;
  if (icon != nullptr) {
    config.dwFlags |= TDF_USE_HICON_MAIN;
    config.hMainIcon = LoadIconW(nullptr, icon);
  }
  int pressed = IDNO;
  if (FAILED(TaskDialogIndirect(&config, &pressed, nullptr, nullptr))) {
    // Without a task dialog the system's plain Yes/No box still asks.
    pressed = MessageBoxW(config.hwndParent, content.c_str(), title.c_str(),
                          MB_YESNO | MB_DEFBUTTON1 | (icon != nullptr ? MB_ICONQUESTION : 0U));
  }
  return pressed == IDYES;
}

void Win32Prompts::ShowMessage(const std::string& text) { Box(text, title_, 0); }

interfaces::MessageAnswer Win32Prompts::SystemMessageBox(const std::string& text,
                                                         const std::string& caption,
                                                         interfaces::MessageButtons buttons) {
  if (buttons == interfaces::MessageButtons::Ok) {
    Box(text, caption, 0);
    return interfaces::MessageAnswer::Ok;
  }
  return AskYesNo(text, caption, nullptr) ? interfaces::MessageAnswer::Yes
                                          : interfaces::MessageAnswer::No;
}

interfaces::MessageAnswer Win32Prompts::Confirm(const std::string& text) {
  return AskYesNo(text, "Bekreft", IDI_QUESTION) ? interfaces::MessageAnswer::Yes
                                                 : interfaces::MessageAnswer::No;
}

void Win32Prompts::ShowError(const std::string& text) { Box(text, title_, MB_ICONERROR); }

}  // namespace ui_win32
