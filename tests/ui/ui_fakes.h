// Scripted stand-ins for the person at the window: the shared message-box
// fake on the window's prompts, and pickers that answer as told.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fake_prompts.h"
#include "ui/path_pickers.h"
#include "window/window_prompts.h"

namespace ui_testing {

using FakePrompts = testing_support::BasicFakePrompts<window::IWindowPrompts>;

class FakePickers : public ui::IPathPickers {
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

}  // namespace ui_testing
