// The windowed path after the application object exists: the password gate,
// then the main window until it is closed.
#pragma once

#include <functional>
#include <string>

#include "ui/hoved.h"

namespace ui {

// Needs the application object. Asks `getPassword` once; an empty password ends at once with exit
// code 0, before any window exists and without touching the settings. Otherwise makes the main
// window with `services`, hands it the password, shows it and runs the event loop until it closes.
// Returns the exit code, 0.
int RunWindowed(const std::function<std::string()>& getPassword, HovedServices services);

}  // namespace ui
