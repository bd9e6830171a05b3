// The main window: layout, its buttons clicked as the person clicks them,
// restoring and saving, what the window does around the two commands, the
// pickers' start folders and the single-argument start.
// Real settings files, real jobs and real containers; the person is scripted.
#include "ui/hoved.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <QtTest/QTest>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>

#include "crypto/crypt_component.h"
#include "folder_snapshot.h"
#include "forwarding_crypt.h"
#include "job_texts.h"
#include "jobs/encrypt_job.h"
#include "platform/file_system.h"
#include "test_support.h"
#include "ui_fakes.h"
#include "window_scene.h"

namespace {

using job_texts::kCipherUnavailable;
using job_texts::kContainerMissing;
using job_texts::kDamaged;
using job_texts::kDecryptDone;
using job_texts::kDecryptFolderMissing;
using job_texts::kFileMissing;
using job_texts::kNoWriteAccess;
using std::chrono::system_clock;
using testing_support::CurrentFolderGuard;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::ThrowingCrypt;
using testing_support::WriteFile;
using ui::THoved;
using ui_testing::FakePickers;
using ui_testing::FakePrompts;

// MakeWindow gives this to the window and MakeContainer seals with it by default, so a container
// opens in the window unless a test names another password.
const std::string kPassword = "Hemmelig passord";
// FakePrompts' Lines() puts the kind of box in brackets before its text, hence the prefix here.
// The close question below has none, because the tests compare it with the bare `text` of a
// recorded box.
const std::string kOldQuestion = "[confirm] " + job_texts::kOldFileQuestion;
const std::string kCloseQuestion = "En jobb kjører. Vil du avbryte den og lukke vinduet?";

// A folder that exists but where nothing can be created, even by root.
const std::string kUnwritableFolder = "/proc";

// Reads the figures as local time, not UTC, so that the time stamps the window puts in container
// names come out as the same digits whatever time zone the test machine is in.
system_clock::time_point LocalMoment(int year, int month, int day, int hour, int minute,
                                     int second) {
  // A QDateTime built without a time spec is in local time, and toSecsSinceEpoch makes the
  // conversion to the Unix epoch that system_clock counts from.
  const QDateTime local(QDate(year, month, day), QTime(hour, minute, second));
  return system_clock::time_point(std::chrono::seconds(local.toSecsSinceEpoch()));
}

// Holds what surrounds the window: a temporary folder, scripted prompts and pickers, a clock and
// the list of folders opened. The window reaches these through pointers and lambdas that capture
// `this`, so a test can script answers or move the clock after the window is made. The tests keep
// their windows as locals of the test body, so a window is gone before the members it points to.
class HovedTest : public ::testing::Test {
 public:
  // What a test wants restored must be in the settings file before this call, since placement and
  // paths are already in place when it returns. `settingsPath` and `cryptFactory` are copied here,
  // so a later change to either reaches only the next window. `prompts`, `pickers`, `opened` and
  // `now` stay live.
  std::unique_ptr<THoved> MakeWindow(QStringList arguments = {}) {
    ui::HovedServices services;
    services.settingsPath = settingsPath;
    services.prompts = &prompts;
    services.pickers = &pickers;
    services.openFolder = [this](const std::string& folder) { opened.push_back(folder); };
    // Reads the member at the moment of the call, not a copy made here, which lets a test move
    // time forward in the middle of a command.
    services.now = [this] { return now; };
    // An empty factory is allowed: the tests that leave it empty seal and open real containers.
    services.cryptFactory = cryptFactory;
    services.arguments = std::move(arguments);
    auto window = std::make_unique<THoved>(std::move(services));
    // The password is handed over directly, so the `hash=na` in the tests' settings files need not
    // belong to it.
    window->SetPassword(kPassword);
    return window;
  }

  // Clicks the window's button of that name, as the person does, and lets
  // the window take events until a job the click started has ended.
  static void Click(THoved& window, const char* name) {
    // Looks the button up by its object name, at any depth below the window, so renaming a button
    // in the form breaks the tests that click it.
    auto* button = window.findChild<QPushButton*>(name);
    // A failed ASSERT returns from Click alone. The calling test runs on, and the name in the
    // message tells which button was missing.
    ASSERT_NE(button, nullptr) << name;
    // The press and release are delivered before mouseClick returns, so the click's handler has
    // run by then. A click that started no job leaves WaitForJob nothing to wait for.
    QTest::mouseClick(button, Qt::LeftButton);
    WaitForJob(window);
  }

  // A job runs on a thread of its own: the window's event loop runs, as in
  // the program, until it has ended.
  static void WaitForJob(const THoved& window) {
    if (!window.Busy()) {
      return;
    }
    // A nested loop, not a sleep: progress and messages from the job reach the window as events,
    // and a blocked main thread would leave them undelivered.
    QEventLoop loop;
    QTimer look;
    // Asks Busy() on each tick instead of waiting for a signal, so the job's own signals and their
    // order play no part in when the wait ends.
    QObject::connect(&look, &QTimer::timeout, &loop, [&window, &loop] {
      if (!window.Busy()) {
        loop.quit();
      }
    });
    // Looks every 5 ms, so Click returns at most a few milliseconds after the window has stopped
    // being busy.
    look.start(5);
    loop.exec();
  }

  // A source file written `minutesAgo` before the test clock.
  std::string MakeFile(const std::string& name, double minutesAgo = 0) {
    // The age counts from `now` as it stands at this call. A test that moves the clock afterwards
    // makes the file older by the same amount.
    return testing_support::WriteDatedFile(dir / name, "innhold av " + name, now, minutesAgo);
  }

  // May be called again for a folder that exists: MakeContainer asks for "source" each time it
  // runs. The check is an EXPECT because an ASSERT cannot be used in a function that returns a
  // value.
  std::string MakeFolder(const std::string& name) {
    std::string path = dir / name;
    EXPECT_TRUE(platform::CreateDirectories(path));
    return path;
  }

  // A container made by the real encrypt job, sealing `name` with `content`.
  std::string MakeContainer(const std::string& name, const std::string& content,
                            const std::string& password = kPassword) {
    // The plain file goes to the subfolder "source" and the container directly in the test's
    // folder: "brev.txt" is written as source/brev.txt and sealed as brev.txt.orvlomre. The source
    // is kept apart, so the folders a test extracts into start without it. The same name gives the
    // same container path.
    return testing_support::SealWithTheJob(MakeFolder("source") + "/" + name, content,
                                           dir / (name + ".orvlomre"), password);
  }

  // Must stay the first member, because the initialiser of `settingsPath` uses it and members are
  // initialised in the order they are declared.
  TempDir dir;
  std::string settingsPath = dir / "lomre-gui.ini";
  FakePrompts prompts;
  FakePickers pickers;
  // The folders the window asked to have opened, in order. Nothing is opened on the desktop; an
  // empty list means that the window did not ask.
  std::vector<std::string> opened;
  // Stands still until a test moves it, so the name of a new container is known beforehand: a.txt
  // becomes a.txt_2024.03.07.09.05.03.orvlomre.
  system_clock::time_point now = LocalMoment(2024, 3, 7, 9, 5, 3);
  // Empty unless a test sets it, and then the real cipher is used. Set it before MakeWindow, which
  // takes a copy.
  crypto::CryptFactory cryptFactory;
};

// ---------------------------------------------------------------- layout

TEST_F(HovedTest, LayoutTextsAndOrder) {
  // A settings file with the password section alone: placement and paths then start from the
  // window's own defaults.
  WriteFile(settingsPath, "[Password]\nhash=na\n");
  auto window = MakeWindow();
  EXPECT_EQ(window->objectName(), "Hoved");
  EXPECT_EQ(window->windowTitle(), "Orv Lomre");
  EXPECT_EQ(window->GroupBox2->title(), "Dekrypter");
  EXPECT_EQ(window->GroupBox1->title(), "Krypter");
  EXPECT_EQ(window->Label4->text(), "Kryptert fil");
  EXPECT_EQ(window->Label3->text(), "Mappe for dekryptert fil");
  EXPECT_EQ(window->Label2->text(), "Fil som skal krypteres");
  EXPECT_EQ(window->Label1->text(), "Mappe for kryptert fil");
  EXPECT_EQ(window->btnDecrypt->text(), "Dekrypter fil");
  EXPECT_EQ(window->btnEncrypt->text(), "Krypter fil");
  for (const QPushButton* picker : {window->btnEncryptedFile, window->btnDecryptToFolder,
                                    window->btnFileToEncrypt, window->btnEncryptToFolder}) {
    EXPECT_EQ(picker->text(), "...");
  }
  for (const QPushButton* button : window->findChildren<QPushButton*>()) {
    // findChildren also goes down into `selectfolder`, which is a child object of this window but
    // a top-level window itself. Its buttons therefore answer window() with the dialog and are
    // left out.
    if (button->window() != window.get()) {
      continue;  // the folder chooser's own buttons
    }
    // In Qt a default button answers Enter from elsewhere in its dialog, and an auto-default one
    // does so once it has focus. Neither is wanted here, where a button starts a command.
    EXPECT_FALSE(button->isDefault() || button->autoDefault())
        << button->objectName().toStdString();
  }
  // Found by name, as the tests of a form should.
  EXPECT_EQ(window->findChild<QLineEdit*>("txtEncryptedFile"), window->txtEncryptedFile);
  EXPECT_EQ(window->findChild<QFileDialog*>("selectfolder"), window->selectfolder);

  // Positions are not settled until the layout has run, which showing the window brings about; the
  // comparisons of places below would mean nothing before that.
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  EXPECT_LT(window->GroupBox2->y(), window->GroupBox1->y());
  // Qt passes a group box's font on to its children. The bold titles must therefore be undone for
  // the labels, fields and buttons inside, which the three checks after these look at.
  EXPECT_TRUE(window->GroupBox1->font().bold());
  EXPECT_TRUE(window->GroupBox2->font().bold());
  EXPECT_FALSE(window->Label1->font().bold());
  EXPECT_FALSE(window->txtEncryptedFile->font().bold());
  EXPECT_FALSE(window->btnEncrypt->font().bold());
  // The fields of both groups line up.
  EXPECT_EQ(window->txtEncryptedFile->mapTo(window.get(), QPoint()).x(),
            window->txtFileToEncrypt->mapTo(window.get(), QPoint()).x());
}

TEST_F(HovedTest, TabOrderStartsAtKrypterFil) {
  WriteFile(settingsPath, "[Password]\nhash=na\n");
  auto window = MakeWindow();
  // The list ends with the button it began with, so the walk also proves that the tab order closes
  // into a ring after ten stops.
  const std::vector<QWidget*> expected = {
      window->btnEncrypt,         window->txtEncryptToFolder, window->txtFileToEncrypt,
      window->btnFileToEncrypt,   window->btnEncryptToFolder, window->btnDecrypt,
      window->txtDecryptToFolder, window->txtEncryptedFile,   window->btnEncryptedFile,
      window->btnDecryptToFolder, window->btnEncrypt};
  QWidget* widget = expected.front();
  for (std::size_t i = 1; i < expected.size(); ++i) {
    // The focus chain runs through all the window's widgets, labels and group boxes included. The
    // loop takes at least one step and goes on past those that Tab would skip, either because they
    // do not accept Tab focus or because they are disabled.
    do {
      widget = widget->nextInFocusChain();
    } while (!(widget->focusPolicy() & Qt::TabFocus) || !widget->isEnabled());
    EXPECT_EQ(widget, expected[i])
        << "after step " << i << ": " << widget->objectName().toStdString();
  }
  window->show();
  window->activateWindow();
  // QApplication::focusWidget() is null unless a window of the program is active, so being exposed
  // is not enough here.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  EXPECT_EQ(QApplication::focusWidget(), window->btnEncrypt);
}

TEST_F(HovedTest, WideningMovesButtonsAndHeightMovesNothing) {
  WriteFile(settingsPath, "[Password]\nhash=na\n");
  auto window = MakeWindow();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  // Measures in the window's coordinates, not the parent's, so that a control that stays put
  // inside a group that moves still counts as moved. The index in the result follows the list
  // below: 0 is the field, 1 and 2 its group's buttons, 3 the label, 4 the other group, 5 that
  // group's button.
  const auto snapshot = [&window] {
    std::vector<QRect> rects;
    // The casts give the braced list one element type; without them the mix of fields, buttons,
    // labels and groups could not be deduced as a single list.
    for (const QWidget* w :
         {static_cast<QWidget*>(window->txtEncryptedFile),
          static_cast<QWidget*>(window->btnDecrypt),
          static_cast<QWidget*>(window->btnEncryptedFile), static_cast<QWidget*>(window->Label4),
          static_cast<QWidget*>(window->GroupBox1), static_cast<QWidget*>(window->btnEncrypt)}) {
      rects.emplace_back(w->mapTo(window.get(), QPoint()), w->size());
    }
    return rects;
  };
  const std::vector<QRect> before = snapshot();
  window->resize(window->width() + 200, window->height());
  // Lets the layout act on the new size before it is measured.
  QCoreApplication::processEvents();
  const std::vector<QRect> wider = snapshot();
  // The whole of the 200 pixels must land in the field. Had the layout shared them with the label
  // or the buttons, the field would have grown by less.
  EXPECT_EQ(wider[0].width(), before[0].width() + 200);  // the field widens
  EXPECT_EQ(wider[1].x(), before[1].x() + 200);          // buttons keep to the right
  EXPECT_EQ(wider[2].x(), before[2].x() + 200);
  EXPECT_EQ(wider[3], before[3]);                        // the label stays
  EXPECT_EQ(wider[4].width(), before[4].width() + 200);  // the group widens
  EXPECT_EQ(wider[5].x(), before[5].x() + 200);

  window->resize(window->width(), window->height() + 150);
  QCoreApplication::processEvents();
  // Compares places and sizes of all six at once with those from before the height was changed, so
  // neither a shift nor a stretch goes unnoticed.
  EXPECT_EQ(snapshot(), wider);
}

// ---------------------------------------------------------------- wiring

// Each button reaches its own handler when it is clicked; what the handlers
// do is tested below and with the commands.
TEST_F(HovedTest, EachButtonReachesItsHandler) {
  WriteFile(settingsPath, "[Password]\nhash=na\n");
  auto window = MakeWindow();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  struct Case {
    // Both lists are compared for every row, so a button wired to the wrong handler fails twice:
    // it shows something its row does not expect and lacks what the row does expect.
    const char* button;
    std::vector<std::string> shown;    // the empty fields' messages
    std::vector<std::string> pickers;  // the titles of the pickers opened
  };
  const Case cases[] = {
      {"btnEncrypt", {kFileMissing}, {}},
      {"btnDecrypt", {kContainerMissing}, {}},
      {"btnFileToEncrypt", {}, {"Velg fil som skal krypteres."}},
      {"btnEncryptToFolder", {}, {"Velg mappe for kryptert fil"}},
      {"btnEncryptedFile", {}, {"Velg fil som skal dekrypteres."}},
      {"btnDecryptToFolder", {}, {"Velg mappe for dekryptert fil"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    prompts.shown.clear();
    pickers.calls.clear();
    // No picker answer is set, which the pickers treat as Cancel. The fields therefore stay empty
    // from row to row, and the two command buttons meet the empty-field check wherever they stand
    // in the table.
    Click(*window, c.button);
    EXPECT_EQ(prompts.Lines(), c.shown);
    std::vector<std::string> titles;
    for (const auto& call : pickers.calls) {
      titles.push_back(call.title);
    }
    EXPECT_EQ(titles, c.pickers);
  }
}

// ---------------------------------------------------------------- settings

TEST_F(HovedTest, OnlyPasswordSectionGivesDesignPlacementAndEmptyFields) {
  // With no placement section the window takes its designed place and size, and with no paths
  // section it leaves the fields blank.
  WriteFile(settingsPath, "[Password]\nhash=na\n");
  auto window = MakeWindow();
  EXPECT_EQ(window->pos(), QPoint(0, 0));
  EXPECT_EQ(window->size(), QSize(702, 198));
  for (const QLineEdit* field : window->findChildren<QLineEdit*>()) {
    EXPECT_TRUE(field->text().isEmpty()) << field->objectName().toStdString();
  }
}

TEST_F(HovedTest, RestoresPlacementAndPathsAndSkipsAWidthThatIsNoNumber) {
  // "[placement]" and "top" are in lower case on purpose to show that case does not matter when
  // names are looked up. The container path leads nowhere and is still expected back, since
  // restoring does not check that paths exist.
  WriteFile(settingsPath,
            "[Password]\nhash=na\n[placement]\ntop=40\nLeft=30\nWidth=wide\nHeight=260\n"
            "[LastUsedPaths]\nFileToEncrypt=/home/kari/rapport.pdf\nEncryptToFolder=/ut\n"
            "EncryptedFile=/finnes/ikke.orvlomre\nDecryptToFolder=\n");
  auto window = MakeWindow();
  EXPECT_EQ(window->pos(), QPoint(30, 40));
  // Values are judged one by one: "wide" is no number, so the width falls back to the designed
  // 702, while the height of 260 from the same section is still used.
  EXPECT_EQ(window->size(), QSize(702, 260));
  EXPECT_EQ(window->txtFileToEncrypt->text(), "/home/kari/rapport.pdf");
  EXPECT_EQ(window->txtEncryptToFolder->text(), "/ut");
  EXPECT_EQ(window->txtEncryptedFile->text(), "/finnes/ikke.orvlomre");
  EXPECT_EQ(window->txtDecryptToFolder->text(), "");
}

TEST_F(HovedTest, ClosingSavesEverythingAndTheNextWindowGetsItBack) {
  // Stands for text the program did not write itself. The comment and the password section must
  // come through a save unchanged, byte for byte.
  const std::string installed = "; lagt inn ved installasjon\n[Password]\nhash=na\n";
  WriteFile(settingsPath, installed);
  {
    auto window = MakeWindow();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->move(25, 35);
    window->resize(800, 220);
    // A semicolon starts a comment at the head of a settings line and "ø" takes more than one byte
    // in UTF-8; inside a value both must be written and read back as they are.
    window->txtFileToEncrypt->setText("/home/kari/Søknad;ny.txt");
    window->txtEncryptToFolder->setText("");
    window->txtEncryptedFile->setText("finnes ikke");
    window->txtDecryptToFolder->setText("/tmp/");
    // close() returns true when the window accepted it.
    EXPECT_TRUE(window->close());
  }
  EXPECT_TRUE(prompts.shown.empty());
  // Compares the whole file: the new sections follow the installed text, keys come in a fixed
  // order, and an empty field is written as a key with nothing after the "=", not left out.
  EXPECT_EQ(ReadFile(settingsPath),
            installed +
                "[Placement]\nTop=35\nLeft=25\nWidth=800\nHeight=220\n"
                "[LastUsedPaths]\nFileToEncrypt=/home/kari/Søknad;ny.txt\n"
                "EncryptToFolder=\nEncryptedFile=finnes ikke\nDecryptToFolder=/tmp/\n");

  // A second window on the same path shows that what was written can also be read, including the
  // two values that differ from the design: 800 by 220 instead of 702 by 198.
  auto again = MakeWindow();
  EXPECT_EQ(again->pos(), QPoint(25, 35));
  EXPECT_EQ(again->size(), QSize(800, 220));
  EXPECT_EQ(again->txtFileToEncrypt->text(), "/home/kari/Søknad;ny.txt");
  EXPECT_EQ(again->txtEncryptToFolder->text(), "");
  EXPECT_EQ(again->txtEncryptedFile->text(), "finnes ikke");
  EXPECT_EQ(again->txtDecryptToFolder->text(), "/tmp/");
}

TEST_F(HovedTest, SettingsThatCannotBeWrittenAreReportedOnceAndTheWindowClosesAnyway) {
  // The settings path then runs through a plain file as if it were a folder. Creating anything
  // there fails for every user, root included, which permission bits would not ensure.
  WriteFile(dir / "plain", "a file, so no folder");
  settingsPath = dir / "plain/lomre-gui.ini";
  auto window = MakeWindow();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  EXPECT_TRUE(window->close());
  EXPECT_FALSE(window->isVisible());
  // One line in all: starting without a readable settings file passes in silence, and the failed
  // save at closing is reported a single time.
  EXPECT_EQ(prompts.Lines(),
            std::vector<std::string>{"[error] Kan ikke skrive til " + settingsPath});
}

// ---------------------------------------------------------------- encrypt

struct EncryptCase {
  // Becomes the last part of the test's name, where GoogleTest allows letters, digits and
  // underscores but no spaces.
  const char* name;
  // Fills the fields before the click. It gets the fixture as well as the window, because the
  // files and folders have to be made in that test's own temporary folder.
  std::function<void(HovedTest&, THoved&)> setUp;
  // Answers for the yes-or-no questions, used from the front; a case that asks nothing leaves it
  // empty.
  std::deque<interfaces::MessageAnswer> answers;
  std::vector<std::string> expected;  // the boxes, in order; "<done>" for the job's success
};

// GoogleTest finds this by argument type when it describes a parameter. Without it a failing case
// would be printed as the raw bytes of the struct.
void PrintTo(const EncryptCase& c, std::ostream* os) { *os << c.name; }

// Each check and its order are tested with the commands themselves; here
// only that the fields reach them and the boxes and the answers go through
// the window.
class EncryptChecks : public HovedTest, public ::testing::WithParamInterface<EncryptCase> {};

TEST_P(EncryptChecks, StopAtTheFirstFailedCheck) {
  const EncryptCase& c = GetParam();
  WriteFile(settingsPath, "[Password]\nhash=na\n");
  auto window = MakeWindow();
  c.setUp(*this, *window);
  prompts.confirmAnswers = c.answers;
  // Taken after setUp, so the files and folders the case itself made are part of the starting
  // point and do not count as something the command wrote.
  const std::vector<std::string> before = testing_support::ListFolder(dir.path());
  Click(*window, "btnEncrypt");

  std::vector<std::string> expected = c.expected;
  for (std::string& line : expected) {
    // The path of the finished container holds the temporary folder's name, which is unknown when
    // the cases are registered, so the placeholder is filled in here from the fields. For
    // gammel.txt the line ends in "/gammel.txt_2024.03.07.09.05.03.orvlomre".
    if (line == "<done>") {
      line = "Filen er ferdig kryptert: " + window->txtEncryptToFolder->text().toStdString() + "/" +
             platform::FileNamePart(window->txtFileToEncrypt->text().toStdString()) +
             "_2024.03.07.09.05.03.orvlomre";
    }
  }
  EXPECT_EQ(prompts.Lines(), expected);
  // rfind with position 0 asks whether the text starts with these words. The test for an empty
  // list must come first, since back() on an empty vector is undefined.
  if (expected.empty() || expected.back().rfind("Filen er ferdig", 0) != 0) {
    // A stopped command writes nothing.
    EXPECT_EQ(testing_support::ListFolder(dir.path()), before);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Window, EncryptChecks,
    ::testing::Values(
        EncryptCase{"EmptyField", [](HovedTest&, THoved&) {}, {}, {kFileMissing}},
        EncryptCase{"OldFileYesThenEncrypts",
                    [](HovedTest& f, THoved& w) {
                      // 60 * 24 minutes makes the source one day old, enough to bring up the
                      // question about old files.
                      w.txtFileToEncrypt->setText(
                          QString::fromStdString(f.MakeFile("gammel.txt", 60 * 24)));
                      w.txtEncryptToFolder->setText(QString::fromStdString(f.MakeFolder("ut")));
                    },
                    {interfaces::MessageAnswer::Yes},
                    {kOldQuestion, "<done>"}},
        EncryptCase{"FolderWithoutWriteAccess",
                    [](HovedTest& f, THoved& w) {
                      // Written at the test clock's own time, so the age question does not come up
                      // and the folder check is what stops the command.
                      w.txtFileToEncrypt->setText(QString::fromStdString(f.MakeFile("a.txt")));
                      w.txtEncryptToFolder->setText(QString::fromStdString(kUnwritableFolder));
                    },
                    {},
                    {kNoWriteAccess}}),
    [](const ::testing::TestParamInfo<EncryptCase>& row) { return std::string(row.param.name); });

TEST_F(HovedTest, ClockIsReadAgainAfterTheAgeQuestion) {
  WriteFile(settingsPath, "[Password]\nhash=na\n");
  auto window = MakeWindow();
  // An hour and a half old: the question has to appear, because the hook below moves the clock
  // while it is shown.
  window->txtFileToEncrypt->setText(QString::fromStdString(MakeFile("a.txt", 90)));
  const std::string out = MakeFolder("ut");
  window->txtEncryptToFolder->setText(QString::fromStdString(out));
  // The user takes 75 seconds to answer.
  prompts.onShow = [this] {
    // Moves the clock for the question alone. Without this test the message at the end of the job
    // would move it too.
    if (prompts.shown.back().confirm) {
      now += std::chrono::seconds(75);
    }
  };
  Click(*window, "btnEncrypt");
  // 09:05:03 plus 75 seconds is 09:06:18. A command that kept the time it read for the age check
  // would have named the file 09.05.03.
  EXPECT_TRUE(platform::FileExists(out + "/a.txt_2024.03.07.09.06.18.orvlomre"));
}

TEST_F(HovedTest, CommandsAreDisabledWhileAJobRuns) {
  WriteFile(settingsPath, "[Password]\nhash=na\n");
  auto window = MakeWindow();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  QCoreApplication::processEvents();
  const std::string source = dir / "stor.bin";
  // 3 << 20 is 3,145,728 bytes, that is 3 MiB.
  WriteFile(source, testing_support::RandomBytes(3 << 20));
  window->txtFileToEncrypt->setText(QString::fromStdString(source));
  window->txtEncryptToFolder->setText(QString::fromStdString(MakeFolder("ut")));
  // These are set inside the message hook and checked after the click, because the window is back
  // in its idle state once Click returns.
  bool sawDisabled = false;
  bool sawProgress = false;
  bool closeRefused = false;
  // Runs while the message is being shown, before the window has been told of an answer, which is
  // the one point where the test can look at the busy window from inside.
  prompts.onShow = [&] {
    // The job's own message comes while the job still runs.
    sawDisabled = !window->btnEncrypt->isEnabled() && !window->btnDecrypt->isEnabled() &&
                  !window->btnFileToEncrypt->isEnabled() &&
                  !window->btnDecryptToFolder->isEnabled() &&
                  !window->txtEncryptedFile->isEnabled();
    sawProgress = window->progressBar->isVisible();
    // Closing asks whether to stop the job; No keeps it and the window.
    prompts.answers.push_back(interfaces::MessageAnswer::No);
    // close() returns false when the window ignores the close event, as it must after the answer
    // No.
    closeRefused = !window->close();
  };
  Click(*window, "btnEncrypt");
  // The first box is the job's own message and the second the close question asked from within it.
  ASSERT_EQ(prompts.shown.size(), 2U);
  EXPECT_EQ(prompts.shown[1].text, kCloseQuestion);
  EXPECT_TRUE(sawDisabled);
  EXPECT_TRUE(sawProgress);
  EXPECT_TRUE(closeRefused);
  // The same controls that were disabled under the job must be back, the bar gone and the window
  // still open, since the refused close must leave no trace.
  EXPECT_TRUE(window->btnEncrypt->isEnabled());
  EXPECT_TRUE(window->btnDecrypt->isEnabled());
  EXPECT_TRUE(window->btnFileToEncrypt->isEnabled());
  EXPECT_FALSE(window->progressBar->isVisible());
  EXPECT_TRUE(window->isVisible());
}

// The bar follows the job's progress to its end and never goes back; that
// the job reports it in small steps is tested with the jobs.
TEST_F(HovedTest, ProgressBarFollowsTheJobToItsEnd) {
  WriteFile(settingsPath, "[Password]\nhash=na\n");
  auto window = MakeWindow();
  const std::string source = dir / "stor.bin";
  WriteFile(source, testing_support::RandomBytes(std::size_t{3} << 20));
  const std::string out = MakeFolder("ut");
  window->txtFileToEncrypt->setText(QString::fromStdString(source));
  window->txtEncryptToFolder->setText(QString::fromStdString(out));
  std::vector<int> values;
  // valueChanged is sent when the value differs from the last one, so the list holds the bar's
  // movements and not each report from the job.
  QObject::connect(window->progressBar, &QProgressBar::valueChanged,
                   [&values](int value) { values.push_back(value); });
  // The two start values differ, so the comparison of value with maximum fails if the message hook
  // does not run at all.
  int value = -1;
  int maximum = -2;
  prompts.onShow = [&] {
    value = window->progressBar->value();
    maximum = window->progressBar->maximum();
  };
  Click(*window, "btnEncrypt");
  ASSERT_EQ(prompts.shown.size(), 1U);
  // With an empty list the loop below would pass without having compared anything.
  ASSERT_FALSE(values.empty());
  for (std::size_t i = 1; i < values.size(); ++i) {
    EXPECT_GE(values[i], values[i - 1]) << "the bar went back at step " << i;
  }
  // The bar counts in thousandths: 1000 is the end of the job and 100 a tenth of it.
  EXPECT_EQ(values.back(), 1000);
  EXPECT_EQ(value, maximum);

  // Opening the container just made: the bar stands at its end when the job
  // says it is done.
  const std::vector<std::string> sealed = testing_support::ListFolder(out);
  // Exactly one file, so its name can be taken from the folder instead of being put together from
  // the clock.
  ASSERT_EQ(sealed.size(), 1U);
  prompts.shown.clear();
  // Set back to unequal values, or the figures left from the seal would satisfy the checks on the
  // opening.
  value = -1;
  maximum = -2;
  window->txtEncryptedFile->setText(QString::fromStdString(out + "/" + sealed[0]));
  window->txtDecryptToFolder->setText(QString::fromStdString(MakeFolder("inn")));
  Click(*window, "btnDecrypt");
  EXPECT_EQ(prompts.Lines(), std::vector<std::string>{kDecryptDone});
  // Guards the next line: a Qt progress bar with minimum and maximum both 0 is a busy indicator,
  // and 0 equal to 0 would pass without any progress having been shown.
  EXPECT_GT(maximum, 0);
  EXPECT_EQ(value, maximum);
}

TEST_F(HovedTest, ErrorThatEscapesAJobIsShownAndTheWindowStaysUsable) {
  WriteFile(settingsPath, "[Password]\nhash=na\n");
  // Wraps a real component in one that throws, and is set before MakeWindow because the factory is
  // copied there.
  cryptFactory = [] { return std::make_unique<ThrowingCrypt>(crypto::CreateCryptComponent()); };
  auto window = MakeWindow();
  window->txtFileToEncrypt->setText(QString::fromStdString(MakeFile("a.txt")));
  window->txtEncryptToFolder->setText(QString::fromStdString(MakeFolder("ut")));
  Click(*window, "btnEncrypt");
  EXPECT_EQ(prompts.Lines(), std::vector<std::string>{"[error] komponenten svarte ikke"});
  // The way out through an exception has to undo the busy state just as an ordinary end does.
  EXPECT_TRUE(window->btnEncrypt->isEnabled());

  // The decrypt that fails this way does not open the folder.
  prompts.shown.clear();
  // Sealing a container here works although the window's cipher throws, because MakeContainer does
  // not use the fixture's factory.
  window->txtEncryptedFile->setText(QString::fromStdString(MakeContainer("b.txt", "b")));
  window->txtDecryptToFolder->setText(QString::fromStdString(MakeFolder("inn")));
  Click(*window, "btnDecrypt");
  EXPECT_EQ(prompts.Lines(), std::vector<std::string>{"[error] komponenten svarte ikke"});
  // Sets this apart from the failures the job reports itself, after which the folder is opened.
  EXPECT_TRUE(opened.empty());
}

// ---------------------------------------------------------------- decrypt

TEST_F(HovedTest, DecryptChecksInOrder) {
  WriteFile(settingsPath, "[Password]\nhash=na\n");
  auto window = MakeWindow();
  const std::string container = MakeContainer("brev.txt", "Hei!");
  // Each row spoils one field and keeps the other good, so the message shows which check stopped
  // the command.
  struct Step {
    std::string file;
    std::string folder;
    std::string message;
  };
  // Each check is tested with the command; here the fields reach it.
  const Step steps[] = {
      {dir / "ingen.orvlomre", MakeFolder("inn"), kContainerMissing},
      {container, dir / "mangler", kDecryptFolderMissing},
  };
  for (const Step& step : steps) {
    prompts.shown.clear();
    window->txtEncryptedFile->setText(QString::fromStdString(step.file));
    window->txtDecryptToFolder->setText(QString::fromStdString(step.folder));
    Click(*window, "btnDecrypt");
    EXPECT_EQ(prompts.Lines(), std::vector<std::string>{step.message})
        << step.file << " " << step.folder;
  }
  // A command stopped by a check has run no job, and so it neither opens the folder nor writes
  // into it.
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(testing_support::ListFolder(dir / "inn").empty());
}

TEST_F(HovedTest, DecryptExtractsAndOpensTheFolder) {
  WriteFile(settingsPath, "[Password]\nhash=na\n");
  auto window = MakeWindow();
  const std::string container = MakeContainer("brev.txt", "Hei!");
  const std::string target = MakeFolder("inn");
  window->txtEncryptedFile->setText(QString::fromStdString(container));
  window->txtDecryptToFolder->setText(QString::fromStdString(target));
  Click(*window, "btnDecrypt");
  EXPECT_EQ(prompts.Lines(), std::vector<std::string>{kDecryptDone});
  // The extracted file takes its name from the entry inside, brev.txt, not from the container,
  // which is called brev.txt.orvlomre.
  EXPECT_EQ(ReadFile(target + "/brev.txt"), "Hei!");
  EXPECT_EQ(opened, std::vector<std::string>{target});
}

TEST_F(HovedTest, FolderOpensAfterEveryOutcomeOfTheJob) {
  WriteFile(settingsPath, "[Password]\nhash=na\n");
  // Sealed with another password than the one MakeWindow sets, so the window cannot open it.
  const std::string container = MakeContainer("brev.txt", "Hei!", "et annet passord");
  const std::string target = MakeFolder("inn");
  {
    // Wrong password: the job's own failure messages, then the folder.
    auto window = MakeWindow();
    window->txtEncryptedFile->setText(QString::fromStdString(container));
    window->txtDecryptToFolder->setText(QString::fromStdString(target));
    Click(*window, "btnDecrypt");
    // back() below needs at least one message, so the test stops here if there is none.
    ASSERT_FALSE(prompts.shown.empty());
    // Looks at the last message and for a part of it only, since the job may have shown others
    // before it.
    EXPECT_NE(prompts.shown.back().text.find("Filen er skadet"), std::string::npos)
        << prompts.shown.back().text;
    EXPECT_EQ(opened, std::vector<std::string>{target});
    EXPECT_TRUE(testing_support::ListFolder(target).empty());
  }
  {
    // Cipher unavailable: the three-line message, then the folder.
    prompts.shown.clear();
    opened.clear();
    // A factory that yields a null pointer is how the job learns that there is no cipher, unlike
    // an empty factory, which means the real one.
    cryptFactory = [] { return std::unique_ptr<crypto::ICryptComponent>(); };
    auto window = MakeWindow();
    window->txtEncryptedFile->setText(QString::fromStdString(container));
    window->txtDecryptToFolder->setText(QString::fromStdString(target));
    Click(*window, "btnDecrypt");
    EXPECT_EQ(prompts.Lines(), std::vector<std::string>{kCipherUnavailable});
    EXPECT_EQ(opened, std::vector<std::string>{target});
  }
  {
    // The user refuses to overwrite: no further message, the folder opens.
    prompts.shown.clear();
    opened.clear();
    // Empties the factory again, so the window made below gets the real cipher. Without this the
    // block would stop at the message from the block before.
    cryptFactory = nullptr;
    // The same name as `container` and therefore the same path, but sealed with the window's own
    // password, so the command gets as far as asking about the existing file.
    const std::string mine = MakeContainer("brev.txt", "ny tekst");
    WriteFile(target + "/brev.txt", "gammel tekst");
    // This question is an ordinary message box, so its answer is taken from `answers`; the age
    // question takes its own from `confirmAnswers`.
    prompts.answers = {interfaces::MessageAnswer::No};
    auto window = MakeWindow();
    window->txtEncryptedFile->setText(QString::fromStdString(mine));
    window->txtDecryptToFolder->setText(QString::fromStdString(target));
    Click(*window, "btnDecrypt");
    EXPECT_EQ(prompts.Lines(), std::vector<std::string>{"[box] Filen(e) finnes fra før: "
                                                        "Overskrive gamle filer?"});
    // The old text shows that nothing was written before the answer came, and that No left the
    // file alone.
    EXPECT_EQ(ReadFile(target + "/brev.txt"), "gammel tekst");
    EXPECT_EQ(opened, std::vector<std::string>{target});
  }
  {
    // Damaged data: the job's message, then the folder, with nothing in it.
    // That the job asks about existing files before it finds the damage is
    // tested with the job.
    prompts.shown.clear();
    opened.clear();
    const std::string damaged =
        MakeContainer("skadet.bin", testing_support::RandomBytes(200000, 3));
    std::string sealed = ReadFile(damaged);
    // One flipped byte in the middle spoils two blocks of the entry's data;
    // the directory at the end still reads.
    sealed[sealed.size() / 3] = static_cast<char>(sealed[sealed.size() / 3] ^ 0x40);
    WriteFile(damaged, sealed);
    // A folder of its own, because the one used above now holds brev.txt and could not show that
    // nothing was left behind.
    const std::string empty = MakeFolder("tom");
    auto window = MakeWindow();
    window->txtEncryptedFile->setText(QString::fromStdString(damaged));
    window->txtDecryptToFolder->setText(QString::fromStdString(empty));
    Click(*window, "btnDecrypt");
    EXPECT_EQ(prompts.Lines(), std::vector<std::string>{kDamaged});
    EXPECT_TRUE(testing_support::ListFolder(empty).empty());
    EXPECT_EQ(opened, std::vector<std::string>{empty});
  }
}

// ---------------------------------------------------------------- start argument

TEST_F(HovedTest, SingleArgumentDecryptsWhenFirstShown) {
  const std::string container = MakeContainer("brev.txt", "Hei!");
  const std::string target = MakeFolder("sist brukt");
  // The single argument gives the container; the folder to extract into can only come from here,
  // the path restored from the last run.
  WriteFile(settingsPath, "[Password]\nhash=na\n[LastUsedPaths]\nDecryptToFolder=" + target + "\n");
  auto window = MakeWindow({QString::fromStdString(container)});
  EXPECT_TRUE(prompts.shown.empty());  // nothing before the window shows
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  // Lets a start that is still queued run first. WaitForJob returns at once if the window is not
  // busy yet, and the checks would then come before the job.
  QCoreApplication::processEvents();
  WaitForJob(*window);
  EXPECT_EQ(window->txtEncryptedFile->text().toStdString(), container);
  EXPECT_EQ(prompts.Lines(), std::vector<std::string>{kDecryptDone});
  EXPECT_EQ(ReadFile(target + "/brev.txt"), "Hei!");
  EXPECT_EQ(opened, std::vector<std::string>{target});

  // Only the first showing counts.
  window->hide();
  window->show();
  QCoreApplication::processEvents();
  // Still the one message from the first showing: a second decrypt would have asked about the
  // existing brev.txt or reported again.
  EXPECT_EQ(prompts.shown.size(), 1U);
}

TEST_F(HovedTest, SingleArgumentThatNamesNoFileIsReportedOnce) {
  WriteFile(settingsPath, "[Password]\nhash=na\n");
  auto window = MakeWindow({"ikke her.orvlomre"});
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  QCoreApplication::processEvents();
  WaitForJob(*window);
  // The argument is put in the field as it was given, relative and unchanged, even though no such
  // file exists.
  EXPECT_EQ(window->txtEncryptedFile->text(), "ikke her.orvlomre");
  EXPECT_EQ(prompts.Lines(), std::vector<std::string>{kContainerMissing});
}

TEST_F(HovedTest, SingleArgumentWithARestoredFolderThatIsGone) {
  const std::string container = MakeContainer("brev.txt", "Hei!");
  // The folder "borte" is not created, as when the folder used last time has been deleted since.
  WriteFile(settingsPath,
            "[Password]\nhash=na\n[LastUsedPaths]\nDecryptToFolder=" + (dir / "borte") + "\n");
  auto window = MakeWindow({QString::fromStdString(container)});
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  QCoreApplication::processEvents();
  WaitForJob(*window);
  // The container is good, so the missing folder is what stops the command, and it does so with
  // the same message as a click on the button.
  EXPECT_EQ(prompts.Lines(), std::vector<std::string>{kDecryptFolderMissing});
  EXPECT_TRUE(window->isVisible());
}

TEST_F(HovedTest, TwoArgumentsDoNothing) {
  const std::string container = MakeContainer("brev.txt", "Hei!");
  WriteFile(settingsPath, "[Password]\nhash=na\n[LastUsedPaths]\nEncryptedFile=forrige\n");
  // With more than one argument the window starts as if there were none: no message, no job, and
  // the field keeps the path restored from the settings.
  auto window = MakeWindow({QString::fromStdString(container), QString::fromStdString(container)});
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  QCoreApplication::processEvents();
  EXPECT_TRUE(prompts.shown.empty());
  EXPECT_EQ(window->txtEncryptedFile->text(), "forrige");
  EXPECT_TRUE(opened.empty());
}

// ---------------------------------------------------------------- pickers

TEST_F(HovedTest, FilePickersStartWhereTheFieldPoints) {
  // The current folder belongs to the whole process, and this test moves it both directly and
  // through the window. The guard comes first so that it is the last local to be destroyed.
  CurrentFolderGuard keep;
  WriteFile(settingsPath, "[Password]\nhash=na\n");
  const std::string home = MakeFolder("hjem");
  ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(home)));
  auto window = MakeWindow();
  const std::string data = MakeFolder("data");
  // The first row names a folder that does not exist, so the picker falls back to the current
  // folder. In the second the file is missing but its folder is there, and that is enough.
  struct Case {
    std::string field;
    std::string start;
  };
  // The rules for every kind of field text are tested with the rules; here
  // only that the field reaches them.
  const Case cases[] = {
      {dir / "borte/fil.txt", home},
      {data + "/fil.txt", data},
  };
  for (const Case& c : cases) {
    pickers.calls.clear();
    window->txtFileToEncrypt->setText(QString::fromStdString(c.field));
    Click(*window, "btnFileToEncrypt");
    ASSERT_EQ(pickers.calls.size(), 1U);
    EXPECT_EQ(pickers.calls[0].start, c.start) << c.field;
    EXPECT_EQ(window->txtFileToEncrypt->text().toStdString(), c.field) << "Cancel changed it";
  }
  // The list was cleared at the top of the last round, so index 0 is the call from that round.
  EXPECT_EQ(pickers.calls[0].title, "Velg fil som skal krypteres.");
  EXPECT_EQ(pickers.calls[0].filterPair, "Alle filer |*.*");

  pickers.calls.clear();
  Click(*window, "btnEncryptedFile");
  EXPECT_EQ(pickers.calls[0].title, "Velg fil som skal dekrypteres.");
  EXPECT_EQ(pickers.calls[0].filterPair, "Orv kryptert |*.orvlomre");

  // Choosing a file makes its folder the current one, and so the fall-back
  // start of every picker.
  pickers.answer = MakeFile("data/valgt.orvlomre");
  Click(*window, "btnEncryptedFile");
  EXPECT_EQ(window->txtEncryptedFile->text().toStdString(), *pickers.answer);
  // The chosen file lies in "data", so the current folder has moved there from "hjem". The check
  // on the next picker depends on it.
  EXPECT_EQ(platform::CurrentFolder(), data);
  pickers.calls.clear();
  // Back to Cancel, so the folder picker below does not take the file's path as its choice.
  pickers.answer.reset();
  window->txtDecryptToFolder->setText("");
  Click(*window, "btnDecryptToFolder");
  // An empty field falls back to the current folder, now "data". Folder pickers get their start
  // with a slash at the end, file pickers without.
  EXPECT_EQ(pickers.calls[0].start, data + "/");
}

TEST_F(HovedTest, FolderPickersPreselectWhereTheFieldPoints) {
  CurrentFolderGuard keep;
  WriteFile(settingsPath, "[Password]\nhash=na\n");
  const std::string home = MakeFolder("hjem");
  ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(home)));
  auto window = MakeWindow();
  const std::string out = MakeFolder("ut");
  struct Case {
    std::string field;
    std::string selected;
  };
  // An existing folder is preselected itself; one that is gone gives the current folder. Both are
  // handed over with a slash at the end although the field has none.
  const Case cases[] = {
      {out, out + "/"},
      {dir / "borte", home + "/"},
  };
  for (const Case& c : cases) {
    pickers.calls.clear();
    window->txtEncryptToFolder->setText(QString::fromStdString(c.field));
    Click(*window, "btnEncryptToFolder");
    ASSERT_EQ(pickers.calls.size(), 1U);
    EXPECT_EQ(pickers.calls[0].start, c.selected) << c.field;
    EXPECT_EQ(pickers.calls[0].title, "Velg mappe for kryptert fil");
    EXPECT_EQ(window->txtEncryptToFolder->text().toStdString(), c.field) << "Cancel changed it";
  }
  pickers.answer = out;
  Click(*window, "btnDecryptToFolder");
  // back() and not index 0, since the call from the last round of the loop is still in the list.
  EXPECT_EQ(pickers.calls.back().title, "Velg mappe for dekryptert fil");
  EXPECT_EQ(window->txtDecryptToFolder->text().toStdString(), out);
  // Unlike the choice of a file, which moves the current folder, as the test above shows.
  EXPECT_EQ(platform::CurrentFolder(), home);  // a folder choice moves nothing
}

// ---------------------------------------------------------------- dropping files

TEST_F(HovedTest, DroppedFileFillsTheFieldOfItsGroup) {
  WriteFile(settingsPath, "[Password]\nhash=na\n");
  auto window = MakeWindow();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  // Sends the two events a desktop sends, enter and then drop, to the window itself. `data` is a
  // local here because both events point to it and it must live until the second has been handled.
  // The result tells whether the enter was accepted.
  const auto drop = [&window](const std::string& path) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &enter);
    QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &dropped);
    return enter.isAccepted();
  };
  const std::string plain = MakeFile("notat.txt");
  // The ending in capitals must be known as a container too, so it belongs in the field for
  // encrypted files.
  const std::string sealed = MakeFile("notat.txt_2024.03.07.09.05.03.ORVLOMRE");
  EXPECT_TRUE(drop(plain));
  EXPECT_TRUE(drop(sealed));
  // The result is left unread; that the folder changed neither field shows in the two checks
  // below.
  drop(MakeFolder("en mappe"));  // folders are no files to seal
  EXPECT_EQ(window->txtFileToEncrypt->text().toStdString(), plain);
  EXPECT_EQ(window->txtEncryptedFile->text().toStdString(), sealed);
}

// ---------------------------------------------------------------- stopping a job

// Runs `action` once, the first time the bar has passed a tenth of the job:
// the person clicks or presses while the job still runs.
void WhenBarPassesATenth(THoved& window, const std::function<void()>& action) {
  // The lambda outlives this function as part of the connection, and its captures are constant
  // inside it. The shared pointer gives it a flag it can still change.
  auto done = std::make_shared<bool>(false);
  QObject::connect(window.progressBar, &QProgressBar::valueChanged, &window,
                   [done, action](int value) {
                     // "At least 100", since the bar may jump past that value. The flag is set
                     // before the action runs: an action that shows a box or closes the window may
                     // cause more progress to be delivered, which would otherwise start it a
                     // second time.
                     if (!*done && value >= 100) {
                       *done = true;
                       action();
                     }
                   });
}

TEST_F(HovedTest, CancelDuringASealLeavesTheFolderAndTheTargetAsTheyWere) {
  WriteFile(settingsPath, "[Password]\nhash=na\n");
  auto window = MakeWindow();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  const std::string source = dir / "stor.bin";
  // 8 MiB, so at a tenth of the way more than 7 MiB are still to be sealed when the cancel
  // arrives.
  WriteFile(source, testing_support::RandomBytes(std::size_t{8} << 20));
  const std::string out = MakeFolder("ut");
  // The name the seal would take, already there.
  WriteFile(out + "/stor.bin_2024.03.07.09.05.03.orvlomre", "den gamle");
  window->txtFileToEncrypt->setText(QString::fromStdString(source));
  window->txtEncryptToFolder->setText(QString::fromStdString(out));
  // Covers the old file as well: a cancelled seal must neither leave a half-made container nor
  // touch the one whose name it would have taken.
  const auto before = testing_support::SnapshotOf(out);
  bool cancelShown = false;
  WhenBarPassesATenth(*window, [&] {
    // Looked at from inside the job, because the button is hidden again once the job has ended.
    cancelShown = window->btnCancel->isVisible() && window->btnCancel->isEnabled();
    QTest::mouseClick(window->btnCancel, Qt::LeftButton);
  });
  Click(*window, "btnEncrypt");
  EXPECT_TRUE(cancelShown);
  // The cancellation is the one message; no success or error follows it.
  EXPECT_EQ(prompts.Lines(), std::vector<std::string>{job_texts::kCancelled});
  EXPECT_EQ(testing_support::SnapshotOf(out), before);
  EXPECT_FALSE(window->btnCancel->isVisible());
  EXPECT_TRUE(window->btnEncrypt->isEnabled());
}

TEST_F(HovedTest, EscapeDuringAnOpenLeavesTheFolderAsItWasAndOpensNoFolder) {
  WriteFile(settingsPath, "[Password]\nhash=na\n");
  const std::string container =
      MakeContainer("stor.bin", testing_support::RandomBytes(std::size_t{8} << 20));
  auto window = MakeWindow();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  const std::string into = MakeFolder("inn");
  WriteFile(into + "/annen.txt", "blir stående");
  window->txtEncryptedFile->setText(QString::fromStdString(container));
  window->txtDecryptToFolder->setText(QString::fromStdString(into));
  const auto before = testing_support::SnapshotOf(into);
  // The key goes to the window itself, so it works as Cancel wherever the focus happens to be.
  WhenBarPassesATenth(*window, [&] { QTest::keyClick(window.get(), Qt::Key_Escape); });
  Click(*window, "btnDecrypt");
  EXPECT_EQ(prompts.Lines(), std::vector<std::string>{job_texts::kCancelled});
  EXPECT_EQ(testing_support::SnapshotOf(into), before);
  // A cancelled job is the exception among the outcomes a job reports: the folder is not opened.
  EXPECT_TRUE(opened.empty());
}

TEST_F(HovedTest, ClosingDuringAJobAsksAndYesStopsTheJobAndCloses) {
  WriteFile(settingsPath, "[Password]\nhash=na\n");
  auto window = MakeWindow();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  const std::string source = dir / "stor.bin";
  WriteFile(source, testing_support::RandomBytes(std::size_t{8} << 20));
  const std::string out = MakeFolder("ut");
  window->txtFileToEncrypt->setText(QString::fromStdString(source));
  window->txtEncryptToFolder->setText(QString::fromStdString(out));
  const auto before = testing_support::SnapshotOf(out);
  // Queued before the click, because the question is asked from within the running job, with no
  // chance to answer it later.
  prompts.answers.push_back(interfaces::MessageAnswer::Yes);
  bool closedAtOnce = true;
  // close() returns false here even though the answer is Yes: the window first asks the job to
  // stop and closes by itself once that has happened.
  WhenBarPassesATenth(*window, [&] { closedAtOnce = window->close(); });
  Click(*window, "btnEncrypt");
  EXPECT_FALSE(closedAtOnce) << "the window closed under the running job";
  // The order matters: the question first, then the job's own word that it was cancelled, and the
  // window is gone after that.
  ASSERT_EQ(prompts.shown.size(), 2U);
  EXPECT_EQ(prompts.shown[0].text, kCloseQuestion);
  EXPECT_EQ(prompts.shown[0].buttons, interfaces::MessageButtons::YesNo);
  EXPECT_EQ(prompts.shown[1].text, job_texts::kCancelled);
  EXPECT_EQ(testing_support::SnapshotOf(out), before);
  EXPECT_FALSE(window->isVisible());
  // Closed as any close: the paths were saved.
  EXPECT_NE(ReadFile(settingsPath).find("FileToEncrypt=" + source), std::string::npos);
}

TEST_F(HovedTest, BarShowsPercentRateAndTimeLeft) {
  WriteFile(settingsPath, "[Password]\nhash=na\n");
  auto window = MakeWindow();
  const std::string source = dir / "stor.bin";
  WriteFile(source, testing_support::RandomBytes(std::size_t{3} << 20));
  window->txtFileToEncrypt->setText(QString::fromStdString(source));
  window->txtEncryptToFolder->setText(QString::fromStdString(MakeFolder("ut")));
  std::vector<QString> texts;
  // The text is read at the very moment the value changes, so the first step must already carry a
  // complete text.
  QObject::connect(window->progressBar, &QProgressBar::valueChanged,
                   [&] { texts.push_back(window->progressBar->text()); });
  Click(*window, "btnEncrypt");
  ASSERT_FALSE(texts.empty());
  // "42 %  12,3 MiB/s  0:09 igjen": Norwegian decimal comma, as the meter.
  const QRegularExpression format(
      QStringLiteral("^\\d{1,3} %  \\d+,\\d MiB/s  (\\d+:\\d\\d(:\\d\\d)?|--:--) igjen$"));
  // "42 %  12,3 MiB/s  0:09 igjen" passes, and so does "--:-- igjen" for a time that is not known
  // yet; "12.3" with a point does not.
  for (const QString& text : texts) {
    EXPECT_TRUE(format.match(text).hasMatch()) << text.toStdString();
  }
  EXPECT_TRUE(window->progressBar->isTextVisible());
}

// A person watching a long seal sees the bar move all the way: no stretch
// of more than a tenth of the run without a step, and the last step shortly
// before the job says it is done. Recorded on 1 GiB that does not compress,
// where the held-back bytes are written out after the last source byte.
TEST_F(HovedTest, BarKeepsMovingThroughALargeSeal_Slow_Alone) {
  WriteFile(settingsPath, "[Password]\nhash=na\n");
  auto window = MakeWindow();
  const std::string source = dir / "stor.bin";
  {
    // The kernel's random bytes: made fast, and no block of them compresses.
    std::FILE* in = std::fopen("/dev/urandom", "rb");
    std::FILE* out = std::fopen(source.c_str(), "wb");
    ASSERT_TRUE(in != nullptr && out != nullptr);
    // 8 MiB at a time, 128 times over, makes 1 GiB.
    std::vector<char> chunk(std::size_t{8} << 20);
    for (int i = 0; i < 128; ++i) {
      ASSERT_EQ(std::fread(chunk.data(), 1, chunk.size(), in), chunk.size());
      ASSERT_EQ(std::fwrite(chunk.data(), 1, chunk.size(), out), chunk.size());
    }
    // Both files are closed before the click; bytes still in the buffer of `out` would otherwise
    // be missing from the source.
    std::fclose(in);
    std::fclose(out);
  }
  window->txtFileToEncrypt->setText(QString::fromStdString(source));
  window->txtEncryptToFolder->setText(QString::fromStdString(MakeFolder("ut")));
  using Clock = std::chrono::steady_clock;
  // What the user sees of the bar, its value and its text, looked at as
  // often as the window takes events; a step is a look that differs from
  // the one before.
  std::vector<Clock::time_point> steps;
  std::vector<QString> seens;
  QString shown;
  QTimer look;
  look.setInterval(10);
  // The slot uses the locals above by reference. The timer is declared after them and so is
  // destroyed before them.
  QObject::connect(&look, &QTimer::timeout, [&] {
    // Value and text together: over a long run the figures for rate and time left may change while
    // the value in thousandths stands still, and the user sees that as movement too.
    const QString seen = QString::number(window->progressBar->value()) + QLatin1Char(' ') +
                         window->progressBar->text();
    // isHidden() and not isVisible(): the window is not shown in this test, so isVisible() would
    // be false throughout. isHidden() tells whether the bar itself has been put away, which leaves
    // out looks taken outside the job.
    if (!window->progressBar->isHidden() && seen != shown) {
      shown = seen;
      steps.push_back(Clock::now());
      seens.push_back(seen);
    }
  });
  look.start();
  Clock::time_point end;
  // The end is when the message appears, not when Click returns, so the time spent on closing down
  // after it is not counted.
  prompts.onShow = [&end] { end = Clock::now(); };
  const Clock::time_point start = Clock::now();
  Click(*window, "btnEncrypt");
  look.stop();
  ASSERT_EQ(prompts.shown.size(), 1U);
  ASSERT_FALSE(steps.empty());
  const double run = std::chrono::duration<double>(end - start).count();
  // Starting from the click makes the wait before the first step count as a stretch like the
  // others.
  Clock::time_point last = start;
  double longest = 0;
  QString from = QStringLiteral("the start");
  QString to;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const double still = std::chrono::duration<double>(steps[i] - last).count();
    if (still > longest) {
      longest = still;
      from = i > 0 ? seens[i - 1] : QStringLiteral("the start");
      to = seens[i];
    }
    last = steps[i];
  }
  // Relative to the run, so that it holds on fast and slow machines: in a run of 20 seconds no
  // pause may be longer than 2.
  EXPECT_LE(longest, run / 10) << "the bar stood still " << longest << " s of a " << run
                               << " s run, from \"" << from.toStdString() << "\" to \""
                               << to.toStdString() << '"';
  // The container's sync and rename come after the last byte is counted:
  // the bar's figures go on through them, up to the message.
  const double tail = std::chrono::duration<double>(end - last).count();
  EXPECT_LE(tail, 0.5) << "the bar's last change came " << tail << " s before the end";
}

// ---------------------------------------------------------------- drops on the fields

TEST_F(HovedTest, DropOnAnyFieldFillsTheFieldThatFitsAndReplacesItsText) {
  WriteFile(settingsPath, "[Password]\nhash=na\n");
  auto window = MakeWindow();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  const std::string plain = MakeFile("notat.txt");
  const std::string sealed = MakeFile("notat.txt_2024.03.07.09.05.03.orvlomre");
  const std::string folder = MakeFolder("en mappe");
  const std::string other = MakeFile("annen.txt");

  // Drops `urls` on `target` as the desktop does: enter, then drop; true
  // when both were taken.
  const auto drop = [](QWidget* target, const QList<QUrl>& urls, const QString& text = {}) {
    QMimeData data;
    data.setUrls(urls);
    if (!text.isEmpty()) {
      data.setText(text);
    }
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &dropped);
    // The enter decides whether the desktop offers the drop at all and the drop whether it was
    // used, so both have to be accepted.
    return enter.isAccepted() && dropped.isAccepted();
  };
  const auto url = [](const std::string& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path));
  };
  QLineEdit* const fields[] = {window->txtEncryptedFile, window->txtDecryptToFolder,
                               window->txtFileToEncrypt, window->txtEncryptToFolder};
  const auto setAll = [&](const QString& text) {
    for (QLineEdit* field : fields) {
      field->setText(text);
      // Puts the cursor inside the old text. A field that inserted the path, as a line edit does
      // with dropped text, would then read "gam", the path and "mel tekst", and not match.
      field->setCursorPosition(3);
    }
  };
  struct Case {
    // Where the drop lands. `filled` is the one field that may change, often not the one dropped
    // on.
    QWidget* target;
    std::string path;
    QLineEdit* filled;
  };
  const Case cases[] = {
      // A container from any field goes to "Kryptert fil", any other file to
      // "Fil som skal krypteres"; a folder to its group's folder field.
      {window->txtEncryptedFile, sealed, window->txtEncryptedFile},
      {window->txtFileToEncrypt, sealed, window->txtEncryptedFile},
      {window->txtEncryptToFolder, plain, window->txtFileToEncrypt},
      {window->txtDecryptToFolder, plain, window->txtFileToEncrypt},
      {window->txtEncryptedFile, folder, window->txtDecryptToFolder},
      {window->txtFileToEncrypt, folder, window->txtEncryptToFolder},
      {window->GroupBox2, folder, window->txtDecryptToFolder},
      {window->GroupBox1, folder, window->txtEncryptToFolder},
      {window->Label1, plain, window->txtFileToEncrypt},
      {window.get(), sealed, window->txtEncryptedFile},
  };
  for (const Case& c : cases) {
    setAll(QStringLiteral("gammel tekst"));
    // A label takes no drops: the desktop gives the drop to its group.
    QWidget* target = c.target == window->Label1 ? window->GroupBox1 : c.target;
    // One drop per round, on fields that setAll has just reset, so no row builds on what another
    // left behind.
    EXPECT_TRUE(drop(target, {url(c.path)}))
        << c.path << " on " << c.target->objectName().toStdString();
    for (QLineEdit* field : fields) {
      // Checks all four fields: the right one holds exactly the path, the other three still hold
      // the old text.
      EXPECT_EQ(field->text().toStdString(), field == c.filled ? c.path : "gammel tekst")
          << c.path << " on " << c.target->objectName().toStdString() << ", "
          << field->objectName().toStdString();
    }
  }

  // Refused with no change: several files, something that is no local file,
  // a name that is gone, text alone, a folder beside both groups.
  const struct {
    // Each row is refused as a whole. One good file next to a remote address is not taken for the
    // good one's sake, and text alone is turned away although a plain line edit would accept it.
    QWidget* target;
    QList<QUrl> urls;
    QString text;
  } refused[] = {
      {window->txtFileToEncrypt, {url(plain), url(other)}, {}},
      {window->txtEncryptedFile, {url(sealed), url(other)}, {}},
      {window->txtFileToEncrypt, {QUrl(QStringLiteral("https://eksempel.no/fil.txt"))}, {}},
      {window->txtFileToEncrypt, {url(plain), QUrl(QStringLiteral("sftp://vert/fil.txt"))}, {}},
      {window->txtFileToEncrypt, {url(dir / "borte.txt")}, {}},
      {window->txtFileToEncrypt, {}, QStringLiteral("bare tekst")},
      {window.get(), {url(folder)}, {}},
  };
  for (const auto& r : refused) {
    setAll(QStringLiteral("gammel tekst"));
    // False when either the enter or the drop was refused; the loop after it makes sure that a
    // refused drop has not changed a field all the same.
    EXPECT_FALSE(drop(r.target, r.urls, r.text)) << r.target->objectName().toStdString();
    for (QLineEdit* field : fields) {
      EXPECT_EQ(field->text(), QStringLiteral("gammel tekst")) << field->objectName().toStdString();
    }
  }
}

// ---------------------------------------------------------------- access

TEST_F(HovedTest, EveryFieldHasANameAndABuddyAndEveryPickerSaysWhatItPicks) {
  WriteFile(settingsPath, "[Password]\nhash=na\n");
  auto window = MakeWindow();
  const struct {
    QLabel* label;
    QLineEdit* field;
    QPushButton* picker;
    const char* pickerName;
  } expected[] = {
      {window->Label4, window->txtEncryptedFile, window->btnEncryptedFile, "Velg kryptert fil"},
      {window->Label3, window->txtDecryptToFolder, window->btnDecryptToFolder,
       "Velg mappe for dekryptert fil"},
      {window->Label2, window->txtFileToEncrypt, window->btnFileToEncrypt,
       "Velg fil som skal krypteres"},
      {window->Label1, window->txtEncryptToFolder, window->btnEncryptToFolder,
       "Velg mappe for kryptert fil"},
  };
  for (const auto& e : expected) {
    // The buddy ties the label to its field: a screen reader takes the label as the field's
    // description, and a shortcut in the label would move the focus there.
    EXPECT_EQ(e.label->buddy(), e.field) << e.label->text().toStdString();
    EXPECT_EQ(e.field->accessibleName(), e.label->text());
    // The buttons all show "...", which tells a screen reader nothing, so the accessible name is
    // what sets the four apart.
    EXPECT_EQ(e.picker->accessibleName().toStdString(), e.pickerName);
  }
  EXPECT_EQ(window->btnCancel->text(), "Avbryt");
  EXPECT_FALSE(window->progressBar->accessibleName().isEmpty());
}

}  // namespace
