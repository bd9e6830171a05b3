// The dots per inch a window is drawn at, the outer size of a client area
// at that scale, and the window font (Tahoma 8, or the system's message
// font where Tahoma is missing) made for it. The functions of newer Windows
// versions are looked up at run time, so the program still starts on
// Windows 7, where every window is at the system's scale.
#pragma once

#include <windows.h>

namespace ui_win32 {

// The window's scale (96 is 100 %).
int DpiOf(HWND window);

// The outer size of a window of `style` whose client area is `width` by
// `height` at `dpi`.
SIZE OuterSize(int width, int height, DWORD style, DWORD exStyle, int dpi);

// The window's two fonts at one scale: regular for the controls, bold for
// the group captions. Owns both.
class WindowFonts {
 public:
  explicit WindowFonts(int dpi);
  ~WindowFonts();
  WindowFonts(const WindowFonts&) = delete;
  WindowFonts& operator=(const WindowFonts&) = delete;

  HFONT Regular() const { return regular_; }
  HFONT Bold() const { return bold_; }

 private:
  HFONT regular_ = nullptr;
  HFONT bold_ = nullptr;
};

}  // namespace ui_win32
