// Text between the program's UTF-8 and the UTF-16 the Windows API takes.
#pragma once

#include <windows.h>

#include <string>

#include "platform/win32/wide_text.h"

namespace ui_win32 {

using platform::Narrow;
using platform::Widen;

// The whole text of a window (an edit, a caption), as UTF-8.
std::string WindowText(HWND window);
void SetWindowText(HWND window, const std::string& text);

}  // namespace ui_win32
