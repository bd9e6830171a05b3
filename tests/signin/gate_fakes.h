// Stand-ins for the person at the password gate: a dialog that is confirmed
// once with a given text, and message boxes that record what they showed.
#pragma once

#include <string>
#include <vector>

#include "jobs/prompts.h"
#include "signin/password_gate.h"

namespace signin_testing {

// Confirms the first showing with `text`; cancels every later one.
class OneAttempt : public signin::IPasswordDialog {
 public:
  explicit OneAttempt(std::string text) : text_(std::move(text)) {}
  bool Ask() override {
    const bool first = !asked_;
    asked_ = true;
    return first;
  }
  std::string Text() const override { return text_; }
  void SelectAll() override {}

 private:
  std::string text_;
  bool asked_ = false;
};

// Records every message; system boxes as "system: <text>", answered OK.
class RecordingPrompts : public jobs::IPrompts {
 public:
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  jobs::MessageAnswer SystemMessageBox(const std::string& text, const std::string&,
                                       jobs::MessageButtons) override {
    messages.push_back("system: " + text);
    return jobs::MessageAnswer::Ok;
  }
  std::vector<std::string> messages;
};

}  // namespace signin_testing
