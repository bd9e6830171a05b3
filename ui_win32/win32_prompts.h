// The windowed build's prompts as the system's own message boxes, whose
// buttons speak the system's language: plain messages and errors through
// MessageBoxW, the Yes/No questions through a task dialog, where Escape
// answers No.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "window/window_prompts.h"

namespace ui_win32 {

class Win32Prompts : public window::IWindowPrompts {
 public:
  // `title` captions the plain messages and error boxes; `owner` gives the
  // window the boxes are modal to (none: every window of the thread).
  explicit Win32Prompts(std::string title, std::function<HWND()> owner = {});

  void ShowMessage(const std::string& text) override;
  interfaces::MessageAnswer SystemMessageBox(const std::string& text, const std::string& caption,
                                             interfaces::MessageButtons buttons) override;
  interfaces::MessageAnswer Confirm(const std::string& text) override;
  void ShowError(const std::string& text) override;

  // Message texts join lines with a line feed and a carriage return; a box
  // breaks its lines at a carriage return and a line feed.
  static std::wstring DisplayText(const std::string& text);

 private:
  HWND Owner() const;
  void Box(const std::string& text, const std::string& caption, UINT icon);
  bool AskYesNo(const std::string& text, const std::string& caption, PCWSTR icon);

  std::string title_;
  std::function<HWND()> owner_;
};

}  // namespace ui_win32
