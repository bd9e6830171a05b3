// A scripted stand-in for the person at the window: records every message
// and message box a job shows, and answers Yes/No questions as told.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "interfaces/prompts.h"

namespace testing_support {

struct Shown {
  bool box = false;  // false: the plain message
  std::string text;
  std::string caption;
  jobs::MessageButtons buttons = jobs::MessageButtons::Ok;
};

class FakePrompts : public jobs::IPrompts {
 public:
  void ShowMessage(const std::string& text) override {
    shown.push_back({false, text, {}, {}});
    if (onMessage) {
      onMessage(shown.back());
    }
  }

  jobs::MessageAnswer SystemMessageBox(const std::string& text, const std::string& caption,
                                       jobs::MessageButtons buttons) override {
    shown.push_back({true, text, caption, buttons});
    if (onBox) {
      onBox(shown.back());
    }
    if (buttons == jobs::MessageButtons::Ok) {
      return jobs::MessageAnswer::Ok;
    }
    if (answers.empty()) {
      ADD_FAILURE() << "unexpected question: " << text;
      return jobs::MessageAnswer::No;
    }
    const jobs::MessageAnswer answer = answers.front();
    answers.pop_front();
    return answer;
  }

  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const auto& s : shown) {
      if (!s.box) texts.push_back(s.text);
    }
    return texts;
  }

  std::vector<Shown> shown;
  std::deque<jobs::MessageAnswer> answers;
  // Runs while a box is open, before it is answered: the person may close
  // the program that holds a file, say.
  std::function<void(const Shown&)> onBox;
  // Runs while a plain message is open.
  std::function<void(const Shown&)> onMessage;
};

}  // namespace testing_support
