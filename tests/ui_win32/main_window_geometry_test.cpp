// Every control of the Windows main window where the designed table puts it:
// at 96 dpi exactly, after a move to a monitor at 144 dpi scaled by one and
// a half, and after the window is widened or made taller. The table is
// written out here again, so a wrong figure in the program's own shows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "test_support.h"
#include "ui_win32/main_layout.h"
#include "ui_win32/main_window.h"
#include "win32_window_test.h"

namespace {

using namespace ui_win32;
using ui_win32_testing::ClassOf;
using ui_win32_testing::FakePickers;
using ui_win32_testing::FakePrompts;
using ui_win32_testing::FontOf;
using ui_win32_testing::PumpPending;
using ui_win32_testing::RectInParent;
using ui_win32_testing::TextOf;

constexpr unsigned L = 1, T = 2, R = 4;

struct Designed {
  int id;
  const char* name;
  const wchar_t* kind;
  int parent;
  int left, top, width, height;
  unsigned anchors;
  const char* text;
};

// The main window's controls as designed, in pixels at 96 dpi.
const std::vector<Designed> kTable = {
    {kGroupBox2, "GroupBox2", L"Button", 0, 4, 6, 690, 78, L | T | R, "Dekrypter"},
    {kLabel4, "Label4", L"Static", kGroupBox2, 10, 22, 51, 13, L | T, "Kryptert fil"},
    {kTxtEncryptedFile, "txtEncryptedFile", L"Edit", kGroupBox2, 128, 17, 432, 21, L | T | R, ""},
    {kBtnEncryptedFile, "btnEncryptedFile", L"Button", kGroupBox2, 563, 18, 30, 21, T | R, "..."},
    {kLabel3, "Label3", L"Static", kGroupBox2, 10, 45, 114, 13, L | T, "Mappe for dekryptert fil"},
    {kTxtDecryptToFolder, "txtDecryptToFolder", L"Edit", kGroupBox2, 128, 42, 432, 21, L | T | R,
     ""},
    {kBtnDecryptToFolder, "btnDecryptToFolder", L"Button", kGroupBox2, 563, 43, 30, 21, T | R,
     "..."},
    {kBtnDecrypt, "btnDecrypt", L"Button", kGroupBox2, 599, 30, 83, 25, T | R, "Dekrypter fil"},
    {kGroupBox1, "GroupBox1", L"Button", 0, 4, 93, 690, 78, L | T | R, "Krypter"},
    {kLabel2, "Label2", L"Static", kGroupBox1, 10, 26, 102, 13, L | T, "Fil som skal krypteres"},
    {kTxtFileToEncrypt, "txtFileToEncrypt", L"Edit", kGroupBox1, 128, 20, 432, 21, L | T | R, ""},
    {kBtnFileToEncrypt, "btnFileToEncrypt", L"Button", kGroupBox1, 563, 20, 30, 21, T | R, "..."},
    {kLabel1, "Label1", L"Static", kGroupBox1, 10, 49, 102, 13, L | T, "Mappe for kryptert fil"},
    {kTxtEncryptToFolder, "txtEncryptToFolder", L"Edit", kGroupBox1, 128, 45, 432, 21, L | T | R,
     ""},
    {kBtnEncryptToFolder, "btnEncryptToFolder", L"Button", kGroupBox1, 563, 47, 30, 21, T | R,
     "..."},
    {kBtnEncrypt, "btnEncrypt", L"Button", kGroupBox1, 599, 32, 83, 25, T | R, "Krypter fil"},
};

int CALLBACK NoteFamily(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

// Wine has Tahoma with its own fonts (fonts-wine); without them the window
// takes the system's message font.
bool SystemHasTahoma() {
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  lstrcpynW(wanted.lfFaceName, L"Tahoma", LF_FACESIZE);
  bool found = false;
  const HDC screen = GetDC(nullptr);
  EnumFontFamiliesExW(screen, &wanted, NoteFamily, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, screen);
  return found;
}

int Half(long long value) { return static_cast<int>((value * 3 + 1) / 2); }

// Where `designed` belongs at `dpi` (96 or 144) in a parent `parentWidth`
// wide whose designed width was `designParentWidth`.
RECT Expected(const Designed& designed, int dpi, int parentWidth, int designParentWidth) {
  const auto scale = [dpi](int value) { return dpi == 96 ? value : Half(value); };
  int left = scale(designed.left);
  int width = scale(designed.width);
  if ((designed.anchors & R) != 0) {
    const int gap = scale(designParentWidth - designed.left - designed.width);
    if ((designed.anchors & L) != 0) {
      width = parentWidth - left - gap;
    } else {
      left = parentWidth - gap - width;
    }
  }
  const int top = scale(designed.top);
  return {left, top, left + width, top + scale(designed.height)};
}

std::string Describe(const RECT& rect) {
  return std::to_string(rect.left) + ", " + std::to_string(rect.top) + ", " +
         std::to_string(rect.right - rect.left) + ", " + std::to_string(rect.bottom - rect.top);
}

class MainWindowGeometryTest : public ::testing::Test {
 public:
  void SetUp() override {
    testing_support::WriteFile(settingsPath, "[Password]\nhash=na\n");
    MainWindowServices services;
    services.settingsPath = settingsPath;
    services.prompts = &prompts;
    services.pickers = &pickers;
    services.openFolder = [](const std::string&) {};
    window = std::make_unique<MainWindow>(std::move(services));
  }

  int ClientWidth(HWND hwnd) const {
    RECT client{};
    GetClientRect(hwnd, &client);
    return client.right - client.left;
  }

  // Every control against the table at `dpi`; the figures go to the log.
  void ExpectTable(int dpi) {
    for (const Designed& designed : kTable) {
      const HWND control = window->Control(designed.id);
      ASSERT_NE(control, nullptr) << designed.name;
      const HWND parent = GetParent(control);
      EXPECT_EQ(designed.parent == 0 ? window->Handle() : window->Control(designed.parent), parent)
          << designed.name;
      const int designParentWidth =
          designed.parent == 0 ? kDesignClientWidth : 690;  // both group boxes are 690 wide
      const RECT expected = Expected(designed, dpi, ClientWidth(parent), designParentWidth);
      const RECT actual = RectInParent(control);
      std::printf("%-20s %3d dpi  table %-16s window %s\n", designed.name, dpi,
                  Describe(expected).c_str(), Describe(actual).c_str());
      EXPECT_EQ(Describe(actual), Describe(expected)) << designed.name << " at " << dpi;
    }
  }

  testing_support::TempDir dir;
  std::string settingsPath = dir / "lomre-gui.ini";
  FakePrompts prompts;
  FakePickers pickers;
  std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowGeometryTest, EveryControlStandsWhereTheTableSaysAt96Dpi) {
  ASSERT_EQ(window->Dpi(), 96);
  RECT client{};
  GetClientRect(window->Handle(), &client);
  EXPECT_EQ(client.right, kDesignClientWidth);
  EXPECT_EQ(client.bottom, kDesignClientHeight);
  RECT outer{};
  GetWindowRect(window->Handle(), &outer);
  EXPECT_EQ(outer.left, 0);
  EXPECT_EQ(outer.top, 0);
  ExpectTable(96);
}

TEST_F(MainWindowGeometryTest, KindsTextsAndFonts) {
  EXPECT_EQ(TextOf(window->Handle()), "Orv Lomre");
  for (const Designed& designed : kTable) {
    const HWND control = window->Control(designed.id);
    ASSERT_NE(control, nullptr) << designed.name;
    EXPECT_EQ(GetDlgCtrlID(control), designed.id) << designed.name;
    EXPECT_EQ(_wcsicmp(ClassOf(control).c_str(), designed.kind), 0) << designed.name;
    EXPECT_EQ(TextOf(control), designed.text) << designed.name;
    EXPECT_TRUE(IsWindowVisible(control) || !IsWindowVisible(window->Handle())) << designed.name;
    const LOGFONTW font = FontOf(control);
    // Tahoma 8 points: 11 pixels at 96 dpi; only the group captions bold.
    if (SystemHasTahoma()) {
      EXPECT_EQ(font.lfHeight, -11) << designed.name;
      EXPECT_STREQ(font.lfFaceName, L"Tahoma") << designed.name;
    }
    const bool group = designed.parent == 0;
    EXPECT_EQ(font.lfWeight, group ? FW_BOLD : FW_NORMAL) << designed.name;
  }
  // The bar and its stop button wait hidden for a job.
  for (const int id : {kProgressBar, kProgressText, kBtnCancel}) {
    EXPECT_FALSE(IsWindowVisible(window->Control(id))) << id;
  }
  // No button is the window's default button.
  for (const Designed& designed : kTable) {
    if (_wcsicmp(designed.kind, L"Button") == 0 && designed.parent != 0) {
      const LONG style = GetWindowLongW(window->Control(designed.id), GWL_STYLE);
      EXPECT_NE(style & BS_TYPEMASK, BS_DEFPUSHBUTTON) << designed.name;
    }
  }
}

TEST_F(MainWindowGeometryTest, WideningMovesTheRightSideAndHeightMovesNothing) {
  RECT outer{};
  GetWindowRect(window->Handle(), &outer);
  const int width = outer.right - outer.left;
  const int height = outer.bottom - outer.top;
  SetWindowPos(window->Handle(), nullptr, 0, 0, width + 150, height + 80,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  PumpPending();
  EXPECT_EQ(ClientWidth(window->Handle()), kDesignClientWidth + 150);
  // Fields and groups 150 wider, buttons 150 further right, labels and
  // every top edge where they were.
  ExpectTable(96);
  EXPECT_EQ(Describe(RectInParent(window->Control(kTxtEncryptedFile))), "128, 17, 582, 21");
  EXPECT_EQ(Describe(RectInParent(window->Control(kBtnDecrypt))), "749, 30, 83, 25");
  EXPECT_EQ(Describe(RectInParent(window->Control(kLabel3))), "10, 45, 114, 13");

  SetWindowPos(window->Handle(), nullptr, 0, 0, width - 100, height,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  PumpPending();
  ExpectTable(96);
}

TEST_F(MainWindowGeometryTest, AMonitorAt144DpiScalesEverythingByOneAndAHalf) {
  RECT outer{};
  GetWindowRect(window->Handle(), &outer);
  // The system suggests a rectangle whose client area is the scaled one.
  RECT suggested{outer.left, outer.top, outer.right + (1053 - kDesignClientWidth),
                 outer.bottom + (297 - kDesignClientHeight)};
  SendMessageW(window->Handle(), 0x02E0 /* WM_DPICHANGED */, MAKEWPARAM(144, 144),
               reinterpret_cast<LPARAM>(&suggested));
  PumpPending();
  EXPECT_EQ(window->Dpi(), 144);
  // Wine's null display is 1024 pixels wide, and no window grows past the
  // screen: the table is compared at the width the window got.
  EXPECT_GT(ClientWidth(window->Handle()), kDesignClientWidth);
  ExpectTable(144);
  for (const Designed& designed : kTable) {
    // 8 points at 144 dpi: 16 pixels (the message font is scaled from 96).
    const LONG height = FontOf(window->Control(designed.id)).lfHeight;
    EXPECT_TRUE(height == -16 || (!SystemHasTahoma() && height == -17)) << designed.name;
  }
}

TEST_F(MainWindowGeometryTest, TabGoesThroughTheEncryptGroupFirstThenTheDecryptGroup) {
  const std::vector<int> expected = {kBtnEncrypt,         kTxtEncryptToFolder, kTxtFileToEncrypt,
                                     kBtnFileToEncrypt,   kBtnEncryptToFolder, kBtnDecrypt,
                                     kTxtDecryptToFolder, kTxtEncryptedFile,   kBtnEncryptedFile,
                                     kBtnDecryptToFolder, kBtnEncrypt};
  window->Show(SW_SHOWNORMAL);
  PumpPending(window->Handle());
  HWND control = window->Control(kBtnEncrypt);
  for (std::size_t i = 1; i < expected.size(); ++i) {
    control = GetNextDlgTabItem(window->Handle(), control, FALSE);
    EXPECT_EQ(GetDlgCtrlID(control), expected[i]) << "after step " << i;
  }
  // The window opens with the focus on "Krypter fil".
  SetActiveWindow(window->Handle());
  PumpPending(window->Handle());
  EXPECT_EQ(GetFocus(), window->Control(kBtnEncrypt));
}

}  // namespace
