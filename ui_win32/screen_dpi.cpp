// Scale, outer sizes and fonts of the Windows view.
#include "ui_win32/screen_dpi.h"

namespace ui_win32 {

namespace {

// Supplies the scale, outer window sizes and fonts for a given dpi. Per-dpi system functions are
// looked up at run time; where one is missing or fails, the older call that knows only the
// system's dpi takes over. WindowFonts builds its pair from one description chosen by FontAt.
constexpr int kBaseDpi = 96;
constexpr int kPointSize = 8;

// Gives null when user32 lacks the function, so each caller tests the result first. Function must
// match the real signature and calling convention, as the cast checks nothing.
template <class Function>
Function UserFunction(const char* name) {
  const HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (user32 == nullptr) {
    return nullptr;
  }
  // The cast from FARPROC is how a looked-up function is called.
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user32, name)));
}

int SystemDpi() {
  const HDC screen = GetDC(nullptr);
  const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : kBaseDpi;
  if (screen != nullptr) {
    ReleaseDC(nullptr, screen);
  }
  return dpi > 0 ? dpi : kBaseDpi;
}

int CALLBACK NoteFamily(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  // NOLINTNEXTLINE(performance-no-int-to-ptr): a message carries a handle
  *reinterpret_cast<bool*>(found) = true;
  // Zero stops the enumeration; one match is enough.
  return 0;
}

// Asks for the family by name, because creating a font with a missing face succeeds with a
// substitute.
bool HasTahoma() {
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  lstrcpynW(wanted.lfFaceName, L"Tahoma", LF_FACESIZE);
  bool found = false;
  const HDC screen = GetDC(nullptr);
  if (screen != nullptr) {
    EnumFontFamiliesExW(screen, &wanted, NoteFamily, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, screen);
  }
  return found;
}

LOGFONTW FontAt(int dpi) {
  LOGFONTW font{};
  if (HasTahoma()) {
    // A negative height means character height without internal leading. 8 points at 96 dpi is 8 *
    // 96 / 72, rounded to 11 pixels; at 144 dpi it is 16.
    font.lfHeight = -MulDiv(kPointSize, dpi, 72);
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = CLEARTYPE_QUALITY;
    lstrcpynW(font.lfFaceName, L"Tahoma", LF_FACESIZE);
    return font;
  }
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  using ForDpi = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT);
  if (const auto forDpi = UserFunction<ForDpi>("SystemParametersInfoForDpi");
      forDpi != nullptr &&
      forDpi(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0, static_cast<UINT>(dpi))) {
    return metrics.lfMessageFont;
  }
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
  font = metrics.lfMessageFont;
  // These metrics are for the system's dpi, so the height is rescaled: -12 at 96 becomes -18 at
  // 144. The sign is kept.
  font.lfHeight = MulDiv(font.lfHeight, dpi, SystemDpi());
  return font;
}

}  // namespace

// Null is allowed and gives the system's dpi, which serves before a window exists.
int DpiOf(HWND window) {
  using ForWindow = UINT(WINAPI*)(HWND);
  if (const auto forWindow = UserFunction<ForWindow>("GetDpiForWindow");
      forWindow != nullptr && window != nullptr) {
    const UINT dpi = forWindow(window);
    if (dpi != 0) {
      return static_cast<int>(dpi);
    }
  }
  return SystemDpi();
}

SIZE OuterSize(int width, int height, DWORD style, DWORD exStyle, int dpi) {
  RECT rect{0, 0, width, height};
  using ForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
  if (const auto forDpi = UserFunction<ForDpi>("AdjustWindowRectExForDpi");
      forDpi == nullptr || !forDpi(&rect, style, FALSE, exStyle, static_cast<UINT>(dpi))) {
    AdjustWindowRectEx(&rect, style, FALSE, exStyle);
  }
  // The adjusted rectangle grows outward from the client area, so left and top turn negative: -3
  // to 204 makes a width of 207.
  return {rect.right - rect.left, rect.bottom - rect.top};
}

WindowFonts::WindowFonts(int dpi) {
  LOGFONTW font = FontAt(dpi);
  font.lfWeight = FW_NORMAL;
  regular_ = CreateFontIndirectW(&font);
  font.lfWeight = FW_BOLD;
  bold_ = CreateFontIndirectW(&font);
}

// No control may still be using these fonts when they are deleted.
WindowFonts::~WindowFonts() {
  if (regular_ != nullptr) {
    DeleteObject(regular_);
  }
  if (bold_ != nullptr) {
    DeleteObject(bold_);
  }
}

}  // namespace ui_win32
