// The Windows main window driven as a person drives it: texts typed into
// its fields (WM_SETTEXT), its buttons clicked (BM_CLICK), the boxes and
// pickers scripted. Real settings files, real jobs and real containers,
// sealed and opened through the window.
#include "ui_win32/main_window.h"
// windows.h names a function of its own as the encrypt job's.
#undef EncryptFile

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "folder_snapshot.h"
#include "job_texts.h"
#include "jobs/container.h"
#include "platform/file_system.h"
#include "platform/local_time.h"
#include "test_support.h"
#include "ui_win32/main_layout.h"
#include "ui_win32/wide.h"
#include "ui_win32/windowed_start.h"
#include "win32_window_test.h"
#include "window_scene.h"

namespace {

using interfaces::MessageAnswer;
using std::chrono::system_clock;
using testing_support::CurrentFolderGuard;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;
using ui_win32::MainWindow;
using ui_win32_testing::FakePickers;
using ui_win32_testing::FakePrompts;
using ui_win32_testing::PumpUntil;
using ui_win32_testing::TextOf;

// MakeWindow gives this to the window and the tests seal their containers with it, so a container
// made with any other text stands for a wrong password.
const std::string kPassword = "Hemmelig passord";
// Holds no placement and no paths, so a window started from it has empty fields, and a [Placement]
// section found later must have been saved by the window.
const std::string kNoCheck = "[Password]\nhash=na\n";

// Tests write the settings file first and make the window after it, because the placement and
// paths are already in place when the constructor returns. What the window does to the outside
// lands in the fixture: boxes in `prompts`, pickers in `pickers`, shown folders in `opened`. Each
// window is local to its test, so it goes before the members it points to.
class MainWindowTest : public ::testing::Test {
 public:
  std::unique_ptr<MainWindow> MakeWindow(std::vector<std::string> arguments = {}) {
    auto window = std::make_unique<MainWindow>(Services(std::move(arguments)));
    window->SetPassword(kPassword);
    return window;
  }

  // The services hold pointers to the fixture's members and lambdas that capture `this`, so
  // whatever takes them must not outlive the fixture. The clock lambda reads `now` at each call.
  ui_win32::MainWindowServices Services(std::vector<std::string> arguments = {}) {
    ui_win32::MainWindowServices services;
    services.settingsPath = settingsPath;
    services.prompts = &prompts;
    services.pickers = &pickers;
    services.openFolder = [this](const std::string& folder) { opened.push_back(folder); };
    services.now = [this] { return now; };
    services.arguments = std::move(arguments);
    return services;
  }

  // Types `text` into the control, as WM_SETTEXT puts it there.
  static void Type(const MainWindow& window, int id, const std::string& text) {
    // The wide text must live until the message has been handled. SendMessageW returns only after
    // that, so a local is enough.
    const std::wstring wide = ui_win32::Widen(text);
    SendMessageW(window.Control(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()));
  }

  // Clicks the button and runs the window's messages until a job the click
  // started has ended.
  static void Click(const MainWindow& window, int id) {
    // A failed ASSERT leaves only this function. The test that called it goes on, with the failure
    // recorded.
    ASSERT_NE(window.Control(id), nullptr) << id;
    // The click has been handled when this returns, and the wait below relies on Busy() being true
    // by then if a job was started. For a click that starts none, the condition holds from the
    // outset.
    SendMessageW(window.Control(id), BM_CLICK, 0, 0);
    ASSERT_TRUE(PumpUntil([&window] { return !window.Busy(); }, window.Handle()));
  }

  // The file's age is counted back from the fixture's `now`, not from the real clock: 5 gives a
  // file that is encrypted without a question, 61 one just past the hour that brings up the age
  // question.
  std::string MakeFile(const std::string& name, double minutesAgo = 0,
                       const std::string& content = "innhold") {
    return testing_support::WriteDatedFile(dir / name, content, now, minutesAgo);
  }

  std::string MakeFolder(const std::string& name) {
    std::string path = dir / name;
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a function
    // that returns a string.
    EXPECT_TRUE(platform::CreateDirectories(path));
    return path;
  }

  // The container's name depends on the time of the job. The window gets the same fixed `now`, so
  // the name worked out here is the one its job uses.
  std::string ContainerAtNow(const std::string& folder, const std::string& file) const {
    return jobs::ContainerName(folder, file, platform::LocalTime(now));
  }

  // Must stay ahead of `settingsPath`: members are initialised in the order they are declared, and
  // that path is built from this folder.
  TempDir dir;
  std::string settingsPath = dir / "lomre-gui.ini";
  FakePrompts prompts;
  FakePickers pickers;
  std::vector<std::string> opened;
  // A fixed instant, so that container names and file ages come out alike in every run.
  system_clock::time_point now = system_clock::time_point(std::chrono::seconds(1709802303));
};

TEST_F(MainWindowTest, SealsAndOpensThroughItsButtons) {
  WriteFile(settingsPath, kNoCheck);
  const std::string source = MakeFile("rapport.pdf", 5, "rapportens innhold");
  const std::string sealed = MakeFolder("kryptert");
  const std::string out = MakeFolder("ut");
  auto window = MakeWindow();

  Type(*window, ui_win32::kTxtFileToEncrypt, source);
  Type(*window, ui_win32::kTxtEncryptToFolder, sealed);
  Click(*window, ui_win32::kBtnEncrypt);
  const std::string container = ContainerAtNow(sealed, "rapport.pdf");
  ASSERT_TRUE(platform::FileExists(container)) << container;
  // The whole list is compared, so an age question or any other extra box would fail the test too.
  ASSERT_EQ(prompts.Lines(), std::vector<std::string>{"Filen er ferdig kryptert: " + container});
  // Encrypting shows no folder, so the single entry expected in `opened` further down can only
  // come from the decryption.
  EXPECT_TRUE(opened.empty());

  Type(*window, ui_win32::kTxtEncryptedFile, container);
  Type(*window, ui_win32::kTxtDecryptToFolder, out);
  Click(*window, ui_win32::kBtnDecrypt);
  EXPECT_EQ(ReadFile(out + "/rapport.pdf"), "rapportens innhold");
  EXPECT_EQ(prompts.Lines().back(), job_texts::kDecryptDone);
  EXPECT_EQ(opened, std::vector<std::string>{out});
  // The window is usable again.
  EXPECT_TRUE(IsWindowEnabled(window->Control(ui_win32::kBtnEncrypt)));
  EXPECT_TRUE(IsWindowEnabled(window->Control(ui_win32::kTxtEncryptedFile)));
}

TEST_F(MainWindowTest, TheControlsRestWhileAJobAsksAndTheStopButtonWaits) {
  WriteFile(settingsPath, kNoCheck);
  const std::string out = MakeFolder("ut");
  // The source lies in a folder of its own. The target folder then holds just the older file of
  // the same name, and that clash is what brings up the overwrite question.
  const std::string container = testing_support::SealWithTheJob(
      MakeFolder("kilde") + "/brev.txt", "nytt brev", dir / "brev.orvlomre", kPassword);
  WriteFile(out + "/brev.txt", "gammelt brev");
  auto window = MakeWindow();
  // Without this flag the test would pass even if the question never came, as the checks inside
  // the callback would not have run.
  bool checked = false;
  // Called from within Click below, while the job waits for its answer. It captures the locals by
  // reference, so they have to outlive that click.
  prompts.onBox = [&](const testing_support::Shown&) {
    // The overwrite question comes while the job runs.
    checked = true;
    EXPECT_TRUE(window->Busy());
    EXPECT_FALSE(IsWindowEnabled(window->Control(ui_win32::kBtnDecrypt)));
    EXPECT_FALSE(IsWindowEnabled(window->Control(ui_win32::kBtnEncrypt)));
    EXPECT_FALSE(IsWindowEnabled(window->Control(ui_win32::kTxtEncryptedFile)));
    EXPECT_TRUE(IsWindowEnabled(window->Control(ui_win32::kBtnCancel)));
  };
  prompts.answers = {MessageAnswer::No};
  // Taken after the old letter is written and before the click, so an overwritten, added or
  // removed file would show as a difference.
  const auto before = testing_support::SnapshotOf(out);

  Type(*window, ui_win32::kTxtEncryptedFile, container);
  Type(*window, ui_win32::kTxtDecryptToFolder, out);
  Click(*window, ui_win32::kBtnDecrypt);
  EXPECT_TRUE(checked);
  // No: nothing changed, and the folder is shown all the same.
  EXPECT_EQ(testing_support::SnapshotOf(out), before);
  EXPECT_EQ(opened, std::vector<std::string>{out});
  EXPECT_FALSE(IsWindowVisible(window->Control(ui_win32::kProgressBar)));
  EXPECT_TRUE(IsWindowEnabled(window->Control(ui_win32::kBtnDecrypt)));
}

TEST_F(MainWindowTest, WrongPasswordReportsAndChangesNothing) {
  WriteFile(settingsPath, kNoCheck);
  const std::string out = MakeFolder("ut");
  const std::string container = testing_support::SealWithTheJob(
      MakeFolder("kilde") + "/brev.txt", "brev", dir / "brev.orvlomre", "et annet passord");
  const auto before = testing_support::SnapshotOf(out);
  auto window = MakeWindow();
  Type(*window, ui_win32::kTxtEncryptedFile, container);
  Type(*window, ui_win32::kTxtDecryptToFolder, out);
  Click(*window, ui_win32::kBtnDecrypt);
  // Has to be an ASSERT, since back() on an empty list is undefined. The line after it does not
  // fix the wording of the report, only that it is not the message for success.
  ASSERT_FALSE(prompts.Lines().empty());
  EXPECT_NE(prompts.Lines().back(), job_texts::kDecryptDone);
  EXPECT_EQ(testing_support::SnapshotOf(out), before);
  EXPECT_EQ(opened, std::vector<std::string>{out});
}

TEST_F(MainWindowTest, AgeQuestionAnsweredNoWritesNothing) {
  WriteFile(settingsPath, kNoCheck);
  const std::string source = MakeFile("gammel.txt", 61);
  const std::string sealed = MakeFolder("kryptert");
  prompts.confirmAnswers = {MessageAnswer::No};
  auto window = MakeWindow();
  // The focus check at the end needs a visible, active window, so this test shows its window while
  // most others leave it hidden.
  window->Show(SW_SHOWNORMAL);
  SetActiveWindow(window->Handle());
  Type(*window, ui_win32::kTxtFileToEncrypt, source);
  Type(*window, ui_win32::kTxtEncryptToFolder, sealed);
  Click(*window, ui_win32::kBtnEncrypt);
  // The fake puts "[confirm] " before a question asked through Confirm. As this is the only line,
  // no message about a finished container followed the No.
  EXPECT_EQ(prompts.Lines(), std::vector<std::string>{"[confirm] " + job_texts::kOldFileQuestion});
  EXPECT_TRUE(testing_support::SnapshotOf(sealed).empty());
  // The focus is back on the command, so Tab goes on from there.
  EXPECT_EQ(GetFocus(), window->Control(ui_win32::kBtnEncrypt));
}

TEST_F(MainWindowTest, PickersFillTheirFieldsAndCancelLeavesThem) {
  WriteFile(settingsPath, kNoCheck);
  const CurrentFolderGuard keepFolder;
  const std::string container = MakeFile("brev.orvlomre");
  const std::string folder = MakeFolder("ut");
  auto window = MakeWindow();

  // The fake gives the same answer until it is changed, so each new answer is set before the click
  // that is to use it.
  pickers.answer = container;
  Click(*window, ui_win32::kBtnEncryptedFile);
  EXPECT_EQ(TextOf(window->Control(ui_win32::kTxtEncryptedFile)), container);
  ASSERT_EQ(pickers.calls.size(), 1U);
  EXPECT_EQ(pickers.calls[0].title, "Velg fil som skal dekrypteres.");
  EXPECT_EQ(pickers.calls[0].filterPair, "Orv kryptert |*.orvlomre");

  pickers.answer = folder;
  Click(*window, ui_win32::kBtnEncryptToFolder);
  EXPECT_EQ(TextOf(window->Control(ui_win32::kTxtEncryptToFolder)), folder);
  EXPECT_EQ(pickers.calls.back().title, "Velg mappe for kryptert fil");

  // An empty answer stands for a picker that was cancelled.
  pickers.answer.reset();
  for (const int button :
       {ui_win32::kBtnFileToEncrypt, ui_win32::kBtnDecryptToFolder, ui_win32::kBtnEncryptedFile}) {
    Click(*window, button);
  }
  // Two answered calls and three cancelled ones. The cancelled calls are therefore at index 2, 3
  // and 4, in the order of the buttons in the loop.
  ASSERT_EQ(pickers.calls.size(), 5U);
  EXPECT_EQ(pickers.calls[2].title, "Velg fil som skal krypteres.");
  EXPECT_EQ(pickers.calls[2].filterPair, "Alle filer |*.*");
  EXPECT_EQ(pickers.calls[3].title, "Velg mappe for dekryptert fil");
  // The last cancelled picker belonged to this field, which still holds the container chosen
  // first. The field for the file to encrypt was never filled and stays empty.
  EXPECT_EQ(TextOf(window->Control(ui_win32::kTxtEncryptedFile)), container);
  EXPECT_EQ(TextOf(window->Control(ui_win32::kTxtFileToEncrypt)), "");
}

TEST_F(MainWindowTest, RestoresPlacementAndPathsAndClosingSavesThem) {
  WriteFile(settingsPath, std::string(kNoCheck) +
                              "[Placement]\nTop=40\nLeft=30\nWidth=800\nHeight=260\n"
                              "[LastUsedPaths]\nFileToEncrypt=C:\\Data\\rapport.pdf\n"
                              "EncryptToFolder=C:\\Ut\nEncryptedFile=\nDecryptToFolder=D:\\\n");
  auto window = MakeWindow();
  RECT outer{};
  GetWindowRect(window->Handle(), &outer);
  EXPECT_EQ(outer.left, 30);
  EXPECT_EQ(outer.top, 40);
  // Compared with the outer rectangle, so the saved width and height include the frame and title
  // bar.
  EXPECT_EQ(outer.right - outer.left, 800);
  EXPECT_EQ(outer.bottom - outer.top, 260);
  EXPECT_EQ(TextOf(window->Control(ui_win32::kTxtFileToEncrypt)), "C:\\Data\\rapport.pdf");
  EXPECT_EQ(TextOf(window->Control(ui_win32::kTxtEncryptToFolder)), "C:\\Ut");
  EXPECT_EQ(TextOf(window->Control(ui_win32::kTxtDecryptToFolder)), "D:\\");

  Type(*window, ui_win32::kTxtEncryptedFile, "C:\\Inn\\brev.orvlomre");
  // The field is emptied to show that an empty text replaces the saved path: the file must then
  // hold "FileToEncrypt=" with nothing after it.
  Type(*window, ui_win32::kTxtFileToEncrypt, "");
  SetWindowPos(window->Handle(), nullptr, 50, 60, 720, 240, SWP_NOZORDER | SWP_NOACTIVATE);
  // Copied before closing, so that the IsWindow check asks about the window that was closed,
  // whatever Handle() gives afterwards.
  const HWND hwnd = window->Handle();
  // Sent and not posted, so the closing and its saving are over when the call returns and the file
  // can be read at once.
  SendMessageW(hwnd, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(hwnd));
  const std::string saved = ReadFile(settingsPath);
  // SetWindowPos takes x before y, so 50 is expected as Left and 60 as Top.
  for (const char* line : {"Top=60", "Left=50", "Width=720", "Height=240", "FileToEncrypt=\n",
                           "EncryptedFile=C:\\Inn\\brev.orvlomre\n", "hash=na"}) {
    EXPECT_NE(saved.find(line), std::string::npos) << line << " in\n" << saved;
  }
}

TEST_F(MainWindowTest, OneArgumentIsDecryptedWhenTheWindowIsFirstShown) {
  const std::string out = MakeFolder("ut");
  WriteFile(settingsPath, std::string(kNoCheck) + "[LastUsedPaths]\nDecryptToFolder=" + out + "\n");
  const std::string container = testing_support::SealWithTheJob(
      MakeFolder("kilde") + "/brev.txt", "brevet", dir / "brev.orvlomre", kPassword);
  auto window = MakeWindow({container});
  // Construction alone must not start the job. The first showing does.
  EXPECT_TRUE(opened.empty());
  window->Show(SW_SHOWNOACTIVATE);
  // Waits for the shown folder and not for Busy() to become false, as Busy() may also be false
  // before the job has begun.
  ASSERT_TRUE(PumpUntil([this] { return !opened.empty(); }, window->Handle()));
  EXPECT_EQ(TextOf(window->Control(ui_win32::kTxtEncryptedFile)), container);
  EXPECT_EQ(ReadFile(out + "/brev.txt"), "brevet");
  EXPECT_EQ(prompts.Lines(), std::vector<std::string>{job_texts::kDecryptDone});
}

TEST_F(MainWindowTest, TwoArgumentsDoNothing) {
  WriteFile(settingsPath, kNoCheck);
  auto window = MakeWindow({dir / "a.orvlomre", dir / "b.orvlomre"});
  window->Show(SW_SHOWNOACTIVATE);
  // Runs the messages that the showing left behind, so that a job started from one of them would
  // have had its chance to fill the field or show a box.
  ui_win32_testing::PumpPending(window->Handle());
  EXPECT_TRUE(prompts.Lines().empty());
  EXPECT_EQ(TextOf(window->Control(ui_win32::kTxtEncryptedFile)), "");
}

// The program's own loop: the thread's timers stand in for the person who
// closes the window, and for a watchdog that ends a loop the closing did
// not end.
struct LoopScript {
  // Static because the system calls the functions below as plain function pointers, with no object
  // to keep state in. Nothing sets the flags back, so they serve a single run.
  static inline bool closeSent = false;
  static inline bool watchdogFired = false;

  static BOOL CALLBACK CloseMainWindow(HWND window, LPARAM /*unused*/) {
    // The thread can own other windows as well, so only a visible one with the main window's title
    // is closed.
    if (IsWindowVisible(window) != FALSE && TextOf(window) == "Orv Lomre") {
      // Posted, so that the program's own loop fetches the message and the closing does not happen
      // inside the timer's callback.
      PostMessageW(window, WM_CLOSE, 0, 0);
      closeSent = true;
    }
    return TRUE;
  }
  // Fires again and again until the main window is found. If the window is not yet visible at 200
  // ms, `closeSent` stays false and the next try comes 200 ms later; once it is true the timer
  // stops, so no second WM_CLOSE follows.
  static void CALLBACK Close(HWND /*unused*/, UINT /*unused*/, UINT_PTR timer, DWORD /*unused*/) {
    EnumThreadWindows(GetCurrentThreadId(), &CloseMainWindow, 0);
    if (closeSent) {
      KillTimer(nullptr, timer);
    }
  }
  static void CALLBACK Watchdog(HWND /*unused*/, UINT /*unused*/, UINT_PTR timer,
                                DWORD /*unused*/) {
    KillTimer(nullptr, timer);
    watchdogFired = true;
    // Ends the loop so that the test can fail with a message instead of hanging.
    PostQuitMessage(0);
  }
};

TEST_F(MainWindowTest, ClosingTheProgramsWindowEndsItsLoop) {
  WriteFile(settingsPath, kNoCheck);
  // A timer without a window belongs to the thread, and its callback runs when a loop on that
  // thread dispatches the message. Both timers can therefore be set before RunWindowed has made
  // its window.
  const UINT_PTR close = SetTimer(nullptr, 0, 200, &LoopScript::Close);
  const UINT_PTR watchdog = SetTimer(nullptr, 0, 20000, &LoopScript::Watchdog);
  const int code = ui_win32::RunWindowed([] { return kPassword; }, Services());
  // The first timer has normally stopped itself, and stopping it again does no harm. The watchdog
  // is normally still waiting and would otherwise post a quit message into a later test.
  KillTimer(nullptr, close);
  KillTimer(nullptr, watchdog);
  // KillTimer does not take back timer messages already in the queue, so they are run off here.
  ui_win32_testing::PumpPending();
  EXPECT_TRUE(LoopScript::closeSent);
  // The watchdog also quits with 0, so the exit code alone would not show which of the two ended
  // the loop.
  EXPECT_FALSE(LoopScript::watchdogFired) << "the loop went on after the window had closed";
  EXPECT_EQ(code, 0);
  EXPECT_NE(ReadFile(settingsPath).find("[Placement]"), std::string::npos);
}

}  // namespace
