// Fitting a window on its screen.
#include "ui/screen_fit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "jobs/window_layout.h"

namespace ui {

// Finds the screen under the window's centre, falling back to the window's own and then the
// primary one, and applies the rectangle jobs::ClampToArea returns.
void FitOnScreen(QWidget& window) {
  const QScreen* screen = QGuiApplication::screenAt(window.geometry().center());
  if (screen == nullptr) {
    screen = window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
  }
  if (screen == nullptr) {
    return;
  }
  const QRect area = screen->availableGeometry();
  // Width and height exclude the frame, so its extra size is passed separately; before the first
  // showing it may be zero.
  const QRect frame = window.frameGeometry();
  const jobs::ScreenRect placed =
      jobs::ClampToArea({window.x(), window.y(), window.width(), window.height()},
                        {area.x(), area.y(), area.width(), area.height()},
                        frame.width() - window.width(), frame.height() - window.height());
  window.resize(placed.width, placed.height);
  window.move(placed.left, placed.top);
}

}  // namespace ui
