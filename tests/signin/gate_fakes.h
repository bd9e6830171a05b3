// Stand-in for the person at the password gate: a dialog that is confirmed
// once with a given text. The message boxes are testing_support::FakePrompts.
#pragma once

#include <string>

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

}  // namespace signin_testing
