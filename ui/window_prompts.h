// What the main window asks of the user besides the jobs' own messages: the
// age question and the display of an error that stopped a command.
#pragma once

#include <string>

#include "jobs/prompts.h"

namespace ui {

class IWindowPrompts : public jobs::IPrompts {
 public:
  // The confirmation box: question icon, title "Confirm", Yes (the default)
  // and No; Escape answers No.
  virtual jobs::MessageAnswer Confirm(const std::string& text) = 0;
  // An error that ended a command or the saving of the settings: its text in
  // an error box; the window stays usable.
  virtual void ShowError(const std::string& text) = 0;
};

}  // namespace ui
