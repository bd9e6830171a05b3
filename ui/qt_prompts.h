// The prompts of the windowed build, shown as Qt message boxes.
#pragma once

#include <QString>

#include "window/window_prompts.h"

namespace ui {

class QtPrompts : public window::IWindowPrompts {
 public:
  // `title` captions the plain messages and error boxes.
  explicit QtPrompts(QString title);

  void ShowMessage(const std::string& text) override;
  interfaces::MessageAnswer SystemMessageBox(const std::string& text, const std::string& caption,
                                             interfaces::MessageButtons buttons) override;
  interfaces::MessageAnswer Confirm(const std::string& text) override;
  void ShowError(const std::string& text) override;

  // Message texts join lines with a line feed and a carriage return; a label
  // needs only the line feed.
  static QString DisplayText(const std::string& text);

 private:
  QString title_;
};

}  // namespace ui
