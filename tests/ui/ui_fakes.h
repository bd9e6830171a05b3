// Scripted stand-ins for the person at the window: message boxes that record
// what was shown and answer as told, and pickers that answer as told.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/path_pickers.h"
#include "ui/window_prompts.h"

namespace ui_testing {

// Records every box as one line: "message: <text>", "system: <caption>: <text>",
// "confirm: <text>" or "error: <text>".
class FakePrompts : public ui::IWindowPrompts {
 public:
  void ShowMessage(const std::string& text) override {
    shown.push_back("message: " + text);
    Notify();
  }
  jobs::MessageAnswer SystemMessageBox(const std::string& text, const std::string& caption,
                                       jobs::MessageButtons buttons) override {
    shown.push_back("system: " + caption + ": " + text);
    Notify();
    if (buttons == jobs::MessageButtons::Ok) {
      return jobs::MessageAnswer::Ok;
    }
    return Next(systemAnswers);
  }
  jobs::MessageAnswer Confirm(const std::string& text) override {
    shown.push_back("confirm: " + text);
    Notify();
    return Next(confirmAnswers);
  }
  void ShowError(const std::string& text) override {
    shown.push_back("error: " + text);
    Notify();
  }

  std::vector<std::string> shown;
  std::deque<jobs::MessageAnswer> confirmAnswers;  // Yes when the script runs out
  std::deque<jobs::MessageAnswer> systemAnswers;
  // Runs while each box "is open".
  std::function<void()> onShow;

 private:
  static jobs::MessageAnswer Next(std::deque<jobs::MessageAnswer>& answers) {
    if (answers.empty()) {
      return jobs::MessageAnswer::Yes;
    }
    const jobs::MessageAnswer answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void Notify() {
    if (onShow) {
      onShow();
    }
  }
};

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
