// Keeps a window or box on the free area of the screen it opens on, at any
// scale factor.
#pragma once

class QWidget;

namespace ui {

// Cuts `window` to the free area of its screen and moves it in, frame and
// all (the frame counts once the window has been shown).
void FitOnScreen(QWidget& window);

}  // namespace ui
