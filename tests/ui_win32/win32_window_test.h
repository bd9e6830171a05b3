// What the Windows window's tests share: the scripted person at the boxes
// and pickers, the message pump a test runs while it waits, and reading a
// control's text, rectangle and font.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fake_prompts.h"
#include "ui_win32/path_pickers.h"
#include "window/window_prompts.h"

namespace ui_win32_testing {

using FakePrompts = testing_support::BasicFakePrompts<window::IWindowPrompts>;

class FakePickers : public ui_win32::IPathPickers {
 public:
  struct Call {
    std::string title;
    std::string filterPair;  // empty for folders
    std::string start;       // start folder, or the preselected folder
  };

  std::optional<std::string> ChooseFile(const std::string& title, const std::string& filterPair,
                                        const std::string& startFolder) override {
    calls.push_back({title, filterPair, startFolder});
    return answer;
  }
  std::optional<std::string> ChooseFolder(const std::string& title,
                                          const std::string& selectedFolder) override {
    calls.push_back({title, "", selectedFolder});
    return answer;
  }

  std::vector<Call> calls;
  std::optional<std::string> answer;  // empty: Cancel
};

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
