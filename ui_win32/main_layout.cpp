// The main window's designed layout and its scaling.
#include "ui_win32/main_layout.h"

namespace ui_win32 {

namespace {

// Describes the main window's controls in one constant table and computes their rectangles for a
// given dpi and parent width. PlaceControl scales a table row and then lets its anchors stretch or
// shift it, using DesignParentWidth to find the designed distance to the right edge. Callers work
// downwards: a group's placed width becomes the parentWidth of its children. No state changes
// here, so the same input gives the same place.
constexpr unsigned kLeftTop = kAnchorLeft | kAnchorTop;
// Anchored to both sides, a control stretches with its parent.
constexpr unsigned kLeftTopRight = kAnchorLeft | kAnchorTop | kAnchorRight;
// Anchored to the right alone, it keeps its width and moves.
constexpr unsigned kTopRight = kAnchorTop | kAnchorRight;

using K = ControlKind;

// The encrypt group comes first in the tab order, so the window opens with
// the focus on "Krypter fil"; each label stands just before its field, which
// is how a screen reader finds the field's name. The bar, its text and the
// stop button show only while a job runs.
constexpr ControlSpec kControls[] = {
    {kGroupBox1,
     "GroupBox1",
     K::GroupBox,
     kNoParent,
     {4, 93, 690, 78},
     kLeftTopRight,
     "Krypter",
     false},
    {kBtnEncrypt,
     "btnEncrypt",
     K::Button,
     kGroupBox1,
     {599, 32, 83, 25},
     kTopRight,
     "Krypter fil",
     false},
    {kLabel1,
     "Label1",
     K::Label,
     kGroupBox1,
     {10, 49, 102, 13},
     kLeftTop,
     "Mappe for kryptert fil",
     false},
    {kTxtEncryptToFolder,
     "txtEncryptToFolder",
     K::Edit,
     kGroupBox1,
     {128, 45, 432, 21},
     kLeftTopRight,
     "",
     false},
    {kLabel2,
     "Label2",
     K::Label,
     kGroupBox1,
     {10, 26, 102, 13},
     kLeftTop,
     "Fil som skal krypteres",
     false},
    {kTxtFileToEncrypt,
     "txtFileToEncrypt",
     K::Edit,
     kGroupBox1,
     {128, 20, 432, 21},
     kLeftTopRight,
     "",
     false},
    {kBtnFileToEncrypt,
     "btnFileToEncrypt",
     K::Button,
     kGroupBox1,
     {563, 20, 30, 21},
     kTopRight,
     "...",
     false},
    {kBtnEncryptToFolder,
     "btnEncryptToFolder",
     K::Button,
     kGroupBox1,
     {563, 47, 30, 21},
     kTopRight,
     "...",
     false},
    {kGroupBox2,
     "GroupBox2",
     K::GroupBox,
     kNoParent,
     {4, 6, 690, 78},
     kLeftTopRight,
     "Dekrypter",
     false},
    {kBtnDecrypt,
     "btnDecrypt",
     K::Button,
     kGroupBox2,
     {599, 30, 83, 25},
     kTopRight,
     "Dekrypter fil",
     false},
    {kLabel3,
     "Label3",
     K::Label,
     kGroupBox2,
     {10, 45, 114, 13},
     kLeftTop,
     "Mappe for dekryptert fil",
     false},
    {kTxtDecryptToFolder,
     "txtDecryptToFolder",
     K::Edit,
     kGroupBox2,
     {128, 42, 432, 21},
     kLeftTopRight,
     "",
     false},
    {kLabel4, "Label4", K::Label, kGroupBox2, {10, 22, 51, 13}, kLeftTop, "Kryptert fil", false},
    {kTxtEncryptedFile,
     "txtEncryptedFile",
     K::Edit,
     kGroupBox2,
     {128, 17, 432, 21},
     kLeftTopRight,
     "",
     false},
    {kBtnEncryptedFile,
     "btnEncryptedFile",
     K::Button,
     kGroupBox2,
     {563, 18, 30, 21},
     kTopRight,
     "...",
     false},
    {kBtnDecryptToFolder,
     "btnDecryptToFolder",
     K::Button,
     kGroupBox2,
     {563, 43, 30, 21},
     kTopRight,
     "...",
     false},
    {kProgressBar, "progressBar", K::Progress, kNoParent, {4, 178, 300, 15}, kLeftTop, "", true},
    {kProgressText,
     "progressText",
     K::Label,
     kNoParent,
     {312, 179, 290, 13},
     kLeftTopRight,
     "",
     true},
    {kBtnCancel, "btnCancel", K::Button, kNoParent, {611, 174, 83, 22}, kTopRight, "Avbryt", true},
};

}  // namespace

// The span views a constant array of static lifetime, so it stays valid for the whole run.
std::span<const ControlSpec> MainWindowControls() { return kControls; }

// Looks the parent up by its id: kGroupBox1 gives 690. No row has the id kNoParent, so the loop
// falls through to the window's 702, as it would for an unknown id.
int DesignParentWidth(int parent) {
  for (const ControlSpec& spec : kControls) {
    if (spec.id == parent) {
      return spec.design.width;
    }
  }
  return kDesignClientWidth;
}

int Scaled(int value, int dpi) {
  // Rounded to the nearest pixel, as the system scales dialog units.
  const long long product = static_cast<long long>(value) * dpi;
  // Division truncates towards zero, so half the divisor is added with the product's own sign. At
  // 120 dpi, 83 gives (9960 + 48) / 96 = 104, and -83 gives -104.
  return static_cast<int>((product + (product >= 0 ? kDesignDpi / 2 : -kDesignDpi / 2)) /
                          kDesignDpi);
}

// Both parentWidth and the result are in pixels at `dpi`, relative to the parent. At 96 dpi in a
// client area 802 wide, GroupBox1 becomes 802 - 4 - 8 = 790 wide; inside it btnEncrypt moves from
// 599 to 790 - 8 - 83 = 699, and txtFileToEncrypt widens from 432 to 790 - 128 - 130 = 532.
LayoutRect PlaceControl(const ControlSpec& spec, int dpi, int parentWidth) {
  const LayoutRect& design = spec.design;
  LayoutRect placed{Scaled(design.left, dpi), Scaled(design.top, dpi), Scaled(design.width, dpi),
                    Scaled(design.height, dpi)};
  if ((spec.anchors & kAnchorRight) == 0) {
    return placed;
  }
  // The gap is worked out in design units and scaled once, so it does not gather the rounding of
  // three scaled values.
  const int rightGap = Scaled(DesignParentWidth(spec.parent) - design.left - design.width, dpi);
  if ((spec.anchors & kAnchorLeft) != 0) {
    // The parent must be wider than left plus rightGap, or the width drops to zero or below.
    placed.width = parentWidth - placed.left - rightGap;
  } else {
    placed.left = parentWidth - rightGap - placed.width;
  }
  return placed;
}

}  // namespace ui_win32
