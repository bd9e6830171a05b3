// The windowed build's start: password gate, settings and main window.
#include "ui/windowed_start.h"

#include <QApplication>

namespace ui {

int RunWindowed(const std::function<std::string()>& getPassword, HovedServices services) {
  const std::string password = getPassword();
  if (password.empty()) {
    return 0;
  }
  THoved window(std::move(services));
  window.SetPassword(password);
  window.show();
  QApplication::exec();
  return 0;
}

}  // namespace ui
