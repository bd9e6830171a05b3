// How an interactive job talks to the user. The window implements it with
// message boxes; tests implement it with a scripted fake.
#pragma once

#include <string>

namespace interfaces {

enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

class IPrompts {
 public:
  virtual ~IPrompts() = default;
  // The application's plain modal message: the text and an OK button.
  virtual void ShowMessage(const std::string& text) = 0;
  // The system message box: no owner, no icon, the given caption and buttons.
  virtual MessageAnswer SystemMessageBox(const std::string& text, const std::string& caption,
                                         MessageButtons buttons) = 0;
};

}  // namespace interfaces
