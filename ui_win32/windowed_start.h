// The windowed path in the Windows API: the password gate, then the main
// window until it is closed.
#pragma once

#include <functional>
#include <string>

#include "ui_win32/main_window.h"

namespace ui_win32 {

// Asks `getPassword` once; an empty password ends at once with exit code 0,
// before any window exists and without touching the settings. Otherwise
// makes the main window with `services`, hands it the password, shows it
// and runs the message loop until it closes. Returns the exit code, 0.
int RunWindowed(const std::function<std::string()>& getPassword, MainWindowServices services);

}  // namespace ui_win32
