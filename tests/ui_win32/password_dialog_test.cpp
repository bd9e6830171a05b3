// The Windows password gate: its layout, and the whole gate run with the
// person's clicks and keys posted to the dialog before it runs its loop, or
// while a box is open. Real settings files, the real hash.
#include "ui_win32/password_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "signin/password_gate.h"
#include "test_support.h"
#include "ui_win32/main_layout.h"
#include "ui_win32/wide.h"
#include "win32_window_test.h"

namespace {

using testing_support::WriteFile;
using ui_win32::PasswordDialog;
using ui_win32_testing::RectInParent;
using ui_win32_testing::TextOf;

// The Base64 MD5 of "Passord1".
const std::string kStored = "[Password]\nhash=aOqlBJQfNXUCiKGUeBeF5w==\n";

// The temporary folder is declared before the settings path, whose initializer uses it. No
// settings file exists until a test writes one, so a test must do that before it runs the gate.
class PasswordDialogTest : public ::testing::Test {
 public:
  static void Type(const PasswordDialog& dialog, const std::string& text) {
    // The wide copy needs a name because the message carries a bare pointer into it. WM_SETTEXT is
    // sent, not posted, so the box holds the text before this returns, and it replaces whatever
    // stood there.
    const std::wstring wide = ui_win32::Widen(text);
    SendMessageW(dialog.Control(ui_win32::kTxtPassword), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(wide.c_str()));
  }
  // The click reaches the button once the dialog runs its loop.
  static void PostClick(const PasswordDialog& dialog, int id) {
    PostMessageW(dialog.Control(id), BM_CLICK, 0, 0);
  }
  // The key is posted to the text box, where a person's typing would land. A sent key would go
  // straight to the window procedure and pass by the message loop, where dialog keys are turned
  // into button presses.
  static void PostKey(const PasswordDialog& dialog, WPARAM key) {
    PostMessageW(dialog.Control(ui_win32::kTxtPassword), WM_KEYDOWN, key, 0);
  }

  testing_support::TempDir dir;
  std::string settingsPath = dir / "lomre-gui.ini";
  ui_win32_testing::FakePrompts prompts;
};

// Gives left, top, width and height, not the right and bottom edges: a rectangle from (25, 8) to
// (181, 29) reads "25, 8, 156, 21".
std::string Describe(const RECT& rect) {
  return std::to_string(rect.left) + ", " + std::to_string(rect.top) + ", " +
         std::to_string(rect.right - rect.left) + ", " + std::to_string(rect.bottom - rect.top);
}

TEST_F(PasswordDialogTest, LayoutAndTexts) {
  const PasswordDialog dialog;
  EXPECT_EQ(TextOf(dialog.Handle()), " Orv Lomre: Oppgi passord");
  RECT client{};
  GetClientRect(dialog.Handle(), &client);
  EXPECT_EQ(Describe(client), "0, 0, 201, 70");
  EXPECT_EQ(Describe(RectInParent(dialog.Control(ui_win32::kTxtPassword))), "25, 8, 156, 21");
  EXPECT_EQ(Describe(RectInParent(dialog.Control(ui_win32::kOKBtn))), "25, 35, 75, 25");
  EXPECT_EQ(Describe(RectInParent(dialog.Control(ui_win32::kCancelBtn))), "106, 35, 75, 25");
  EXPECT_EQ(TextOf(dialog.Control(ui_win32::kOKBtn)), "Logg inn");
  EXPECT_EQ(TextOf(dialog.Control(ui_win32::kCancelBtn)), "Avbryt");
  EXPECT_EQ(SendMessageW(dialog.Control(ui_win32::kTxtPassword), EM_GETPASSWORDCHAR, 0, 0), L'*');
  const LONG_PTR style = GetWindowLongPtrW(dialog.Handle(), GWL_STYLE);
  // A fixed frame with no buttons in the caption.
  EXPECT_EQ(style & (WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0);
  // Centred on the screen.
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  RECT outer{};
  GetWindowRect(dialog.Handle(), &outer);
  // Left plus right is twice the centre, which avoids halving. The 1 allows for an odd remainder:
  // a window 207 wide in a work area 1920 wide stands at 856 to 1063, and 1919 against 1920
  // differs by 1.
  EXPECT_LE(std::abs((outer.left + outer.right) - (work.left + work.right)), 1);
  EXPECT_LE(std::abs((outer.top + outer.bottom) - (work.top + work.bottom)), 1);
}

TEST_F(PasswordDialogTest, LoggInnWithTheRightPasswordGivesItExactlyAsTyped) {
  WriteFile(settingsPath, kStored);
  PasswordDialog dialog;
  Type(dialog, "Passord1");
  PostClick(dialog, ui_win32::kOKBtn);
  EXPECT_EQ(signin::RunPasswordGate(dialog, prompts, settingsPath), "Passord1");
  EXPECT_TRUE(prompts.Lines().empty());
  EXPECT_FALSE(IsWindowVisible(dialog.Handle()));
}

TEST_F(PasswordDialogTest, EnterLogsInAndEscapeCancels) {
  // With this hash the gate accepts a text that matches no stored password, so the two results
  // below differ by the key alone.
  WriteFile(settingsPath, "[Password]\nhash=na\n");
  {
    // The inner block destroys the first dialog before the second is made, so the Escape case
    // starts with a window of its own.
    PasswordDialog dialog;
    Type(dialog, "hva som helst");
    PostKey(dialog, VK_RETURN);
    EXPECT_EQ(signin::RunPasswordGate(dialog, prompts, settingsPath), "hva som helst");
  }
  PasswordDialog dialog;
  Type(dialog, "hva som helst");
  PostKey(dialog, VK_ESCAPE);
  EXPECT_EQ(signin::RunPasswordGate(dialog, prompts, settingsPath), "");
  EXPECT_TRUE(prompts.Lines().empty());
}

TEST_F(PasswordDialogTest, AWrongPasswordIsSaidSelectedAndAskedAgainUntilAvbryt) {
  WriteFile(settingsPath, kStored);
  PasswordDialog dialog;
  // Differs from the stored password in the case of one letter, so the comparison must be exact.
  Type(dialog, "passord1");
  PostClick(dialog, ui_win32::kOKBtn);
  prompts.onMessage = [&dialog](const testing_support::Shown&) {
    // The dialog opens again with the rejected text; the person gives up.
    PostClick(dialog, ui_win32::kCancelBtn);
  };
  EXPECT_EQ(signin::RunPasswordGate(dialog, prompts, settingsPath), "");
  EXPECT_EQ(prompts.Lines(), std::vector<std::string>{signin::kWrongPasswordMessage});
  EXPECT_EQ(TextOf(dialog.Control(ui_win32::kTxtPassword)), "passord1");
  DWORD start = 0;
  DWORD end = 0;
  // EM_GETSEL writes both ends through the pointers. "passord1" has eight characters, so 0 to 8
  // means the whole text is selected and the next typing replaces it.
  SendMessageW(dialog.Control(ui_win32::kTxtPassword), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
               reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0U);
  EXPECT_EQ(end, 8U);
}

TEST_F(PasswordDialogTest, AvbrytAtOnceSaysNothing) {
  WriteFile(settingsPath, kStored);
  EXPECT_EQ(prompts.Lines().size(), 0U);
  PasswordDialog dialog;
  // The right password is in the box, so the empty result below can come from the cancel button
  // and not from a failed check.
  Type(dialog, "Passord1");
  PostClick(dialog, ui_win32::kCancelBtn);
  EXPECT_EQ(signin::RunPasswordGate(dialog, prompts, settingsPath), "");
  EXPECT_TRUE(prompts.Lines().empty());
}

}  // namespace
