// The main window's controls as designed at 96 dots per inch: their ids,
// kinds, parents, places, anchors and texts, in the window's tab order, and
// where each one goes for a given scale and parent width.
#pragma once

#include <span>

namespace ui_win32 {

// The ids of the main window's controls, by which tests find them too.
enum ControlId : int {
  kNoParent = 0,
  kGroupBox1 = 110,
  kBtnEncrypt = 111,
  kLabel1 = 112,
  kTxtEncryptToFolder = 113,
  kLabel2 = 114,
  kTxtFileToEncrypt = 115,
  kBtnFileToEncrypt = 116,
  kBtnEncryptToFolder = 117,
  kGroupBox2 = 120,
  kBtnDecrypt = 121,
  kLabel3 = 122,
  kTxtDecryptToFolder = 123,
  kLabel4 = 124,
  kTxtEncryptedFile = 125,
  kBtnEncryptedFile = 126,
  kBtnDecryptToFolder = 127,
  kProgressBar = 130,
  kProgressText = 131,
  kBtnCancel = 132,
};

enum class ControlKind { GroupBox, Label, Edit, Button, Progress };

enum Anchor : unsigned { kAnchorLeft = 1, kAnchorTop = 2, kAnchorRight = 4 };

struct LayoutRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const LayoutRect&) const = default;
};

struct ControlSpec {
  int id;
  const char* name;
  ControlKind kind;
  int parent;  // kNoParent: the window's client area
  LayoutRect design;
  unsigned anchors;
  const char* text;  // UTF-8
  bool startsHidden;
};

// The window's client area as designed.
inline constexpr int kDesignClientWidth = 702;
inline constexpr int kDesignClientHeight = 198;
inline constexpr int kDesignDpi = 96;

// Every control, parents before their children, in tab order.
std::span<const ControlSpec> MainWindowControls();

// The design width of the client area of `parent` (a group box or the window).
int DesignParentWidth(int parent);

// `value` designed at 96 dpi, at `dpi`.
int Scaled(int value, int dpi);

// Where `spec` goes at `dpi` inside a parent whose client area is
// `parentWidth` pixels wide: scaled from the design, and an edge anchored
// to the right keeps its scaled distance to the parent's right edge.
LayoutRect PlaceControl(const ControlSpec& spec, int dpi, int parentWidth);

}  // namespace ui_win32
