// What the Windows window's tests share: the scripted person at the boxes
// and pickers, the message pump a test runs while it waits, and reading a
// control's text, rectangle and font.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fake_pickers.h"
#include "fake_prompts.h"
#include "ui_win32/path_pickers.h"
#include "window/window_prompts.h"

namespace ui_win32_testing {

using FakePrompts = testing_support::BasicFakePrompts<window::IWindowPrompts>;

using FakePickers = testing_support::FakePickers;

// Runs the thread's messages, as the program's loop does (dialog keys
// through `dialog`), until `done` says so or ten seconds have passed; false
// then.
bool PumpUntil(const std::function<bool()>& done, HWND dialog = nullptr);
// Runs the messages waiting now.
void PumpPending(HWND dialog = nullptr);

std::string TextOf(HWND control);
// The control's rectangle in its parent's client area.
RECT RectInParent(HWND control);
LOGFONTW FontOf(HWND control);
std::wstring ClassOf(HWND control);

}  // namespace ui_win32_testing
