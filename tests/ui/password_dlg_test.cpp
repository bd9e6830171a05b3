// The real password dialog and message boxes on the offscreen platform,
// driven by queued key presses and clicks.
#include "ui/password_dlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QtTest/QTest>
#include <functional>

#include "test_support.h"
#include "ui/qt_prompts.h"
#include "ui_fakes.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteFile;
using ui::TPasswordDlg;

// Runs `action` on the dialog once it is shown modally.
void WhenDialogShows(const std::function<void(TPasswordDlg&)>& action) {
  // Must be queued before the call that opens the dialog, because that call blocks until the
  // dialog closes. The action is copied into the timer, so a temporary lambda may be passed.
  QTimer::singleShot(0, [action] {
    auto* dialog = qobject_cast<TPasswordDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->objectName(), "PasswordDlg");
    action(*dialog);
  });
}

// The last key decides the outcome: Return or Enter submits what was typed, Escape gives up.
void TypeAndPress(TPasswordDlg& dialog, const QString& text, Qt::Key key) {
  auto* field = dialog.findChild<QLineEdit*>("txtPassword");
  QTest::keyClicks(field, text);
  QTest::keyClick(field, key);
}

TEST(PasswordDlgTest, ControlsAsDesigned) {
  TPasswordDlg dialog;
  EXPECT_EQ(dialog.windowTitle(), " Orv Lomre: Oppgi passord");
  // At least the designed 201 pixels, wide enough for the whole title; the
  // controls as designed, centred in the width.
  EXPECT_GE(dialog.width(), 201);
  // Leaves 100 pixels beside the title text, measured in the dialog's own font, so the width
  // depends on the font in use.
  EXPECT_GE(dialog.width(), dialog.fontMetrics().horizontalAdvance(dialog.windowTitle()) + 100);
  EXPECT_EQ(dialog.height(), 70);
  // Equal limits mean that the user cannot resize the dialog.
  EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
  // How far the controls move right when the title makes the dialog wider than designed. At a
  // width of 301 the shift is 50 and the field starts at 75; at 201 the shift is 0. Field and
  // buttons share their outer edges: 25 + 156 and 106 + 75 both end at 181.
  const int shift = (dialog.width() - 201) / 2;
  EXPECT_FALSE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
  auto* field = dialog.findChild<QLineEdit*>("txtPassword");
  auto* ok = dialog.findChild<QPushButton*>("OKBtn");
  auto* cancel = dialog.findChild<QPushButton*>("CancelBtn");
  // The checks below go through these pointers, so the test stops here if a control is not found
  // under its object name.
  ASSERT_TRUE(field && ok && cancel);
  EXPECT_EQ(field->echoMode(), QLineEdit::Password);
  EXPECT_EQ(field->geometry(), QRect(shift + 25, 8, 156, 21));
  EXPECT_EQ(field->accessibleName(), "Passord");
  EXPECT_EQ(ok->text(), "Logg inn");
  EXPECT_EQ(ok->geometry(), QRect(shift + 25, 35, 75, 25));
  EXPECT_TRUE(ok->isDefault());
  EXPECT_EQ(cancel->text(), "Avbryt");
  EXPECT_EQ(cancel->geometry(), QRect(shift + 106, 35, 75, 25));
  // Tab leads from the field straight to the login button.
  EXPECT_EQ(field->nextInFocusChain(), ok);
}

TEST(PasswordDlgTest, TypedPasswordShowsOnlyStars) {
  TPasswordDlg dialog;
  dialog.show();
  auto* field = dialog.findChild<QLineEdit*>("txtPassword");
  QTest::keyClicks(field, "abc");
  // The style supplies the masking character, which otherwise differs between desktops.
  // displayText then shows the result: three stars for "abc".
  EXPECT_EQ(field->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, field), '*');
  EXPECT_EQ(field->displayText(), "***");
}

class GetPasswordTest : public ::testing::Test {
 protected:
  // The tests below rely on this hash accepting "Passord1" and refusing "passord1" and "feil".
  void SetUp() override { WriteFile(settings, "[Password]\nhash=aOqlBJQfNXUCiKGUeBeF5w==\n"); }
  TempDir dir;
  // Built from `dir`, so it must be declared after it: members are initialised in the order they
  // are declared.
  std::string settings = dir / "lomre-gui.ini";
  ui_testing::FakePrompts prompts;
};

TEST_F(GetPasswordTest, EnterAcceptsTheRightPassword) {
  WhenDialogShows([](TPasswordDlg& d) { TypeAndPress(d, "Passord1", Qt::Key_Return); });
  // Blocks while the dialog is up and gives back the typed password itself once it is accepted.
  EXPECT_EQ(TPasswordDlg::GetPassword(settings, prompts), "Passord1");
  EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(GetPasswordTest, EscapeCancelsWithoutAMessage) {
  WhenDialogShows([](TPasswordDlg& d) { TypeAndPress(d, "Passord1", Qt::Key_Escape); });
  // The right password was typed, yet cancelling gives the empty string, which is how a caller
  // sees that the user gave up.
  EXPECT_EQ(TPasswordDlg::GetPassword(settings, prompts), "");
  EXPECT_TRUE(prompts.shown.empty());
}

// The first try differs from the right password only in the case of its first letter, so this also
// shows that case counts.
TEST_F(GetPasswordTest, WrongPasswordIsSelectedAndTypingReplacesIt) {
  std::string selectedAtSecondShowing;
  WhenDialogShows([](TPasswordDlg& d) {
    QTest::keyClicks(d.findChild<QLineEdit*>("txtPassword"), "passord1");
    QTest::mouseClick(d.findChild<QPushButton*>("OKBtn"), Qt::LeftButton);
  });
  // The second action is queued only when the message comes up. Queued at the start together with
  // the first, it could run while the dialog was still in its first showing.
  prompts.onShow = [&selectedAtSecondShowing] {
    // The wrong-password box is up; the dialog shows again after it.
    WhenDialogShows([&selectedAtSecondShowing](TPasswordDlg& d) {
      // Read before typing, because the first key press replaces the selection.
      selectedAtSecondShowing =
          d.findChild<QLineEdit*>("txtPassword")->selectedText().toStdString();
      // Works only because the old text is selected: without that the field would hold
      // "passord1Passord1" and be refused. Key_Enter is the key on the number pad, where the other
      // tests press Key_Return.
      TypeAndPress(d, "Passord1", Qt::Key_Enter);
    });
  };
  EXPECT_EQ(TPasswordDlg::GetPassword(settings, prompts), "Passord1");
  EXPECT_EQ(prompts.Lines(), std::vector<std::string>{"Feil passord! Prøv på nytt"});
  EXPECT_EQ(selectedAtSecondShowing, "passord1");
}

TEST_F(GetPasswordTest, CancelButtonAfterAWrongPassword) {
  WhenDialogShows([](TPasswordDlg& d) { TypeAndPress(d, "feil", Qt::Key_Return); });
  prompts.onShow = [] {
    WhenDialogShows([](TPasswordDlg& d) {
      QTest::mouseClick(d.findChild<QPushButton*>("CancelBtn"), Qt::LeftButton);
    });
  };
  EXPECT_EQ(TPasswordDlg::GetPassword(settings, prompts), "");
  // The one message is for the wrong password; cancelling adds none.
  EXPECT_EQ(prompts.shown.size(), 1U);
}

// Closes the next message box that opens and tells what it showed.
struct SeenBox {
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  // Stays as it was when a box has no default button.
  QString defaultButton;
};

// `seen` is held by reference and filled in while the box is open, so it must outlive the call
// that shows the box.
void AnswerNextBox(SeenBox& seen, Qt::Key key) {
  QTimer::singleShot(0, [&seen, key] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    // Everything is read before the key press, since the key closes the box.
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.icon = box->icon();
    if (box->defaultButton() != nullptr) {
      seen.defaultButton = box->defaultButton()->text();
    }
    QTest::keyClick(box, key);
  });
}

TEST(QtPromptsTest, PlainMessageCarriesTheTitleAndShowsLinesWithoutCarriageReturns) {
  ui::QtPrompts prompts("lomre-gui");
  SeenBox seen;
  AnswerNextBox(seen, Qt::Key_Return);
  // The carriage return is dropped and the line feed stays, so the text still breaks into two
  // lines.
  prompts.ShowMessage("En.\n\rTo.");
  EXPECT_EQ(seen.title, "lomre-gui");
  EXPECT_EQ(seen.text, "En.\nTo.");
  EXPECT_EQ(seen.icon, QMessageBox::NoIcon);
}

TEST(QtPromptsTest, AgeQuestionDefaultsToYesAndEscapeAnswersNo) {
  ui::QtPrompts prompts("Orv krypterings klient");
  SeenBox seen;
  // Return presses the default button, so the answer Yes shows which button that is.
  AnswerNextBox(seen, Qt::Key_Return);
  EXPECT_EQ(prompts.Confirm("Gammel?"), interfaces::MessageAnswer::Yes);
  EXPECT_EQ(seen.title, "Bekreft");
  EXPECT_EQ(seen.icon, QMessageBox::Question);
  // Looks the label up through Qt's own translation, so the check holds whether or not a
  // translation is loaded.
  EXPECT_EQ(seen.defaultButton, QApplication::translate("QPlatformTheme", "&Yes"));
  AnswerNextBox(seen, Qt::Key_Escape);
  EXPECT_EQ(prompts.Confirm("Gammel?"), interfaces::MessageAnswer::No);
}

TEST(QtPromptsTest, SystemBoxUsesItsOwnCaption) {
  ui::QtPrompts prompts("Orv krypterings klient");
  SeenBox seen;
  AnswerNextBox(seen, Qt::Key_Escape);
  EXPECT_EQ(
      prompts.SystemMessageBox("Overskrive?", "Filen(e) finnes", interfaces::MessageButtons::YesNo),
      interfaces::MessageAnswer::No);
  // The title is the caption from the call, not the application title given to the constructor.
  EXPECT_EQ(seen.title, "Filen(e) finnes");
  EXPECT_EQ(seen.icon, QMessageBox::NoIcon);
  AnswerNextBox(seen, Qt::Key_Return);
  EXPECT_EQ(prompts.SystemMessageBox("Låst", "Filen er låst", interfaces::MessageButtons::Ok),
            interfaces::MessageAnswer::Ok);
  EXPECT_EQ(seen.text, QString::fromUtf8("Låst"));
}

}  // namespace
