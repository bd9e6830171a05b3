// What the main window asks of the user besides the jobs' own messages: the
// age question and the display of an error that stopped a command.
#pragma once

#include <string>

#include "jobs/window_commands.h"

namespace window {

class IWindowPrompts : public jobs::ICommandPrompts {
 public:
  // An error that ended a command or the saving of the settings: its text in
  // an error box; the window stays usable.
  virtual void ShowError(const std::string& text) = 0;
};

}  // namespace window
