// The main window's behaviour without a toolkit: restoring and saving, the
// single-argument start, the pickers, both commands run on a thread of their
// own while the window's thread shows their questions and progress, closing
// and stopping. Real settings files, real jobs and real containers; the
// person and the window's event loop are the fake view.
#include "window/window_core.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "crypto/crypt_component.h"
#include "fake_window_view.h"
#include "folder_snapshot.h"
#include "forwarding_crypt.h"
#include "job_texts.h"
#include "jobs/container.h"
#include "jobs/encrypt_job.h"
#include "platform/file_system.h"
#include "platform/local_time.h"
#include "test_support.h"
#include "window/window_texts.h"
#include "window_scene.h"

namespace {

using interfaces::MessageAnswer;
using std::chrono::system_clock;
using testing_support::CurrentFolderGuard;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::ThrowingCrypt;
using testing_support::WriteFile;
using window::Field;
using window_testing::FakeWindowView;

const std::string kPassword = "Hemmelig passord";
// The start of a settings file; tests append further sections to it, so it must end with a line
// feed.
const std::string kNoCheck = "[Password]\nhash=na\n";

class WindowCoreTest : public ::testing::Test {
 public:
  // The settings path and the factory are copied here, so a test that changes them must do so
  // before this call. The clock is read through the fixture, so a later change to `now` still
  // reaches the core.
  std::unique_ptr<window::WindowCore> MakeCore(std::vector<std::string> arguments = {}) {
    window::WindowCoreServices services;
    services.settingsPath = settingsPath;
    services.now = [this] { return now; };
    services.cryptFactory = cryptFactory;
    services.arguments = std::move(arguments);
    auto core = std::make_unique<window::WindowCore>(view, std::move(services));
    core->SetPassword(kPassword);
    // The view needs the core for two things: its queue runner asks whether a job is busy, and its
    // CloseWindow passes the request back. A test that destroys the core early must clear this
    // pointer.
    view.core = core.get();
    return core;
  }

  // A source file written `minutesAgo` before the test clock.
  std::string MakeFile(const std::string& name, double minutesAgo = 0,
                       const std::string& content = "innhold") {
    return testing_support::WriteDatedFile(dir / name, content, now, minutesAgo);
  }

  std::string MakeFolder(const std::string& name) {
    std::string path = dir / name;
    EXPECT_TRUE(platform::CreateDirectories(path));
    return path;
  }

  // A container made by the real encrypt job, sealing `name` with `content`.
  std::string MakeContainer(const std::string& name, const std::string& content,
                            const std::string& password = kPassword) {
    // The source lies in a folder of its own and the container beside that folder: "brev.txt" is
    // sealed from kilde/brev.txt into brev.txt.orvlomre, with no time in the name.
    return testing_support::SealWithTheJob(MakeFolder("kilde") + "/" + name, content,
                                           dir / (name + ".orvlomre"), password);
  }

  // The name the encrypt command gives `file` in `folder` at the test clock.
  std::string ContainerAtNow(const std::string& folder, const std::string& file) const {
    // Reads the clock when called, so a test that has moved `now` gets the name for the later
    // time.
    return jobs::ContainerName(folder, file, platform::LocalTime(now));
  }

  TempDir dir;
  std::string settingsPath = dir / "lomre-gui.ini";
  FakeWindowView view;
  // A fixed clock makes container names predictable; it stands still unless a test moves it.
  system_clock::time_point now = system_clock::time_point(std::chrono::seconds(1709802303));
  // Empty unless a test sets it before making the core; the commands seal and open with it empty
  // too.
  crypto::CryptFactory cryptFactory;
};

// ---------------------------------------------------------------- settings

TEST_F(WindowCoreTest, RestoresEachKeyInTurnAndSkipsAWidthThatIsNoNumber) {
  // The section and the first key are in lower case here but saved as "Placement" and "Top", so
  // names must match without regard to case.
  WriteFile(settingsPath, kNoCheck +
                              "[placement]\ntop=40\nLeft=30\nWidth=wide\nHeight=260\n"
                              "[LastUsedPaths]\nFileToEncrypt=/home/kari/rapport.pdf\n"
                              "EncryptToFolder=/ut\nEncryptedFile=/finnes/ikke.orvlomre\n"
                              "DecryptToFolder=\n");
  auto core = MakeCore();
  core->Restore();
  // Each key is applied before the next is read, the window's own value the
  // default of each.
  const std::vector<window::Placement> applied = {
      {0, 40, 702, 198}, {30, 40, 702, 198}, {30, 40, 702, 198}, {30, 40, 702, 260}};
  // A placement is left, top, width, height, and Top is applied first. "wide" leaves the width at
  // 702 but still gives a call, which is why the second and third entries are equal; Height then
  // makes the fourth 260 high.
  EXPECT_EQ(view.placementsSet, applied);
  EXPECT_EQ(view.fields[Field::FileToEncrypt], "/home/kari/rapport.pdf");
  EXPECT_EQ(view.fields[Field::EncryptToFolder], "/ut");
  // The path is put back although no such file exists; restoring does not check the disk.
  EXPECT_EQ(view.fields[Field::EncryptedFile], "/finnes/ikke.orvlomre");
  EXPECT_EQ(view.fields[Field::DecryptToFolder], "");
}

TEST_F(WindowCoreTest, ClosingSavesEverythingAndTheNextCoreGetsItBack) {
  const std::string installed = "; lagt inn ved installasjon\n" + kNoCheck;
  WriteFile(settingsPath, installed);
  auto core = MakeCore();
  core->Restore();
  // These values differ from the view's defaults, so the second core cannot pass by restoring
  // nothing.
  view.placement = {25, 35, 800, 220};
  // The semicolon belongs to the value although a line that starts with one is a comment, and the
  // letter outside ASCII must come back unchanged.
  view.fields[Field::FileToEncrypt] = "/home/kari/Søknad;ny.txt";
  view.fields[Field::EncryptToFolder] = "";
  view.fields[Field::EncryptedFile] = "finnes ikke";
  view.fields[Field::DecryptToFolder] = "/tmp/";
  EXPECT_TRUE(core->CloseRequested());
  EXPECT_TRUE(view.prompts.shown.empty());
  // The installed text, comment included, stays byte for byte in front, and the new sections
  // follow it. An empty field is still written as a key with nothing after the equals sign.
  EXPECT_EQ(ReadFile(settingsPath),
            installed +
                "[Placement]\nTop=35\nLeft=25\nWidth=800\nHeight=220\n"
                "[LastUsedPaths]\nFileToEncrypt=/home/kari/Søknad;ny.txt\n"
                "EncryptToFolder=\nEncryptedFile=finnes ikke\nDecryptToFolder=/tmp/\n");

  // A second view and core share nothing with the first but the settings file, so what they show
  // was read from disk. Restoring needs neither a password nor a clock.
  FakeWindowView again;
  window::WindowCoreServices services;
  services.settingsPath = settingsPath;
  window::WindowCore next(again, services);
  next.Restore();
  EXPECT_EQ(again.placement, (window::Placement{25, 35, 800, 220}));
  EXPECT_EQ(again.fields[Field::FileToEncrypt], "/home/kari/Søknad;ny.txt");
  EXPECT_EQ(again.fields[Field::EncryptToFolder], "");
  EXPECT_EQ(again.fields[Field::EncryptedFile], "finnes ikke");
  EXPECT_EQ(again.fields[Field::DecryptToFolder], "/tmp/");
}

TEST_F(WindowCoreTest, OnlyThePasswordSectionKeepsTheDesignPlacementAndEmptyFields) {
  WriteFile(settingsPath, kNoCheck);
  auto core = MakeCore();
  core->Restore();
  // With no placement keys in the file, the view's own starting values remain.
  EXPECT_EQ(view.placement, (window::Placement{0, 0, 702, 198}));
  for (const Field field : {Field::FileToEncrypt, Field::EncryptToFolder, Field::EncryptedFile,
                            Field::DecryptToFolder}) {
    EXPECT_EQ(view.FieldText(field), "");
  }
}

TEST_F(WindowCoreTest, SettingsThatCannotBeWrittenAreReportedOnceAndTheWindowClosesAnyway) {
  WriteFile(dir / "plain", "a file, so no folder");
  // The path runs through an ordinary file, so it can be neither opened nor created. It must be
  // changed before the core is made, since the core gets its own copy.
  settingsPath = dir / "plain/lomre-gui.ini";
  auto core = MakeCore();
  EXPECT_TRUE(core->CloseRequested());
  EXPECT_EQ(view.prompts.Lines(),
            std::vector<std::string>{"[error] Kan ikke skrive til " + settingsPath});
}

// ---------------------------------------------------------------- the commands

TEST_F(WindowCoreTest, SealRunsBesideTheWindowAndShowsEverythingOnTheWindowsThread) {
  WriteFile(settingsPath, kNoCheck);
  auto core = MakeCore();
  const std::string source = dir / "stor.bin";
  // 3 MiB of random bytes, enough work for the job to report progress along the way.
  WriteFile(source, testing_support::RandomBytes(std::size_t{3} << 20));
  const std::string out = MakeFolder("ut");
  view.fields[Field::FileToEncrypt] = source;
  view.fields[Field::EncryptToFolder] = out;
  bool disabledAtTheMessage = false;
  bool busyAtTheMessage = false;
  window::ProgressReport lastAtTheMessage;
  // Runs while the finishing message is open, the one moment when the job has done its work but
  // has not ended. The values are kept in locals because they have changed again by the time the
  // checks run.
  view.prompts.onShow = [&] {
    disabledAtTheMessage = !view.inputEnabled && view.cancelEnabled;
    busyAtTheMessage = core->Busy();
    // Calling back() on an empty vector is undefined, so a job without reports gives a default
    // report, which the check on total then rejects.
    lastAtTheMessage = view.reports.empty() ? window::ProgressReport{} : view.reports.back();
  };
  core->Encrypt();
  // The click returns at once; the job waits for the window's thread.
  EXPECT_TRUE(core->Busy());
  EXPECT_FALSE(view.inputEnabled);
  core->Encrypt();  // a second click while it runs starts nothing
  // This thread plays the window's event loop. The job hands its messages and progress over as
  // queued tasks, so it cannot finish until they are run here.
  view.RunUntilIdle();

  const std::string target = ContainerAtNow(out, source);
  EXPECT_EQ(view.prompts.Lines(), std::vector<std::string>{"Filen er ferdig kryptert: " + target});
  EXPECT_TRUE(disabledAtTheMessage);
  EXPECT_TRUE(busyAtTheMessage);
  // The view counts calls made from a thread other than the one that built it, so a single direct
  // call from the job would show here.
  EXPECT_EQ(view.offThreadCalls, 0) << "the job's thread touched the window";
  // Without a report the loop below would check nothing and pass.
  ASSERT_FALSE(view.reports.empty());
  for (std::size_t i = 1; i < view.reports.size(); ++i) {
    EXPECT_GE(view.reports[i].done, view.reports[i - 1].done) << "went back at " << i;
  }
  // The bar stands at its end when the job says it is done.
  EXPECT_GT(lastAtTheMessage.total, 0U);
  EXPECT_EQ(lastAtTheMessage.done, lastAtTheMessage.total);
  EXPECT_EQ(lastAtTheMessage.figures.percent, 100U);
  EXPECT_TRUE(view.inputEnabled);
  EXPECT_FALSE(view.cancelEnabled);
  EXPECT_FALSE(view.progressShown);
  EXPECT_FALSE(core->Busy());
  // The container is the sole entry, so the seal left no temporary file beside it.
  EXPECT_EQ(testing_support::ListFolder(out),
            std::vector<std::string>{platform::FileNamePart(target)});

  // And it opens again, through the window, into the folder it then shows.
  const std::string into = MakeFolder("inn");
  view.prompts.shown.clear();
  view.prompts.onShow = nullptr;
  view.fields[Field::EncryptedFile] = target;
  view.fields[Field::DecryptToFolder] = into;
  core->Decrypt();
  view.RunUntilIdle();
  EXPECT_EQ(view.prompts.Lines(), std::vector<std::string>{job_texts::kDecryptDone});
  // The opened file has its first name back, though the container's own name carries a time: the
  // name is taken from inside the container.
  EXPECT_EQ(ReadFile(into + "/stor.bin"), ReadFile(source));
  // The list was not cleared after the seal, so one entry also shows that sealing opened no
  // folder.
  EXPECT_EQ(view.opened, std::vector<std::string>{into});
  EXPECT_EQ(view.offThreadCalls, 0);
}

TEST_F(WindowCoreTest, ChecksStopTheCommandsAndOpenNoFolder) {
  WriteFile(settingsPath, kNoCheck);
  auto core = MakeCore();
  const std::string container = MakeContainer("brev.txt", "Hei!");
  const std::string into = MakeFolder("inn");
  struct Case {
    bool encrypt;
    std::string file;
    std::string folder;
    std::string message;
  };
  // Each row has one thing wrong and the other input valid, so the message can have only one
  // cause. Building the table also creates a.txt, which is why the snapshot is taken after it.
  const Case cases[] = {
      {true, "", into, job_texts::kFileMissing},
      {true, MakeFile("a.txt"), dir / "mangler", "Mappe finnes ikke! Velg mappe."},
      {false, dir / "ingen.orvlomre", into, job_texts::kContainerMissing},
      {false, container, dir / "mangler", job_texts::kDecryptFolderMissing},
  };
  const auto before = testing_support::SnapshotOf(dir.path());
  for (const Case& c : cases) {
    view.prompts.shown.clear();
    if (c.encrypt) {
      view.fields[Field::FileToEncrypt] = c.file;
      view.fields[Field::EncryptToFolder] = c.folder;
      core->Encrypt();
    } else {
      view.fields[Field::EncryptedFile] = c.file;
      view.fields[Field::DecryptToFolder] = c.folder;
      core->Decrypt();
    }
    // A refused command still shows its message through the queue, so the queue must be run before
    // the lines are read.
    view.RunUntilIdle();
    EXPECT_EQ(view.prompts.Lines(), std::vector<std::string>{c.message})
        << c.file << " " << c.folder;
  }
  EXPECT_TRUE(view.opened.empty());
  // No row may leave a file or folder behind, not even the missing target folder.
  EXPECT_EQ(testing_support::SnapshotOf(dir.path()), before);
}

TEST_F(WindowCoreTest, AgeQuestionAnsweredNoStopsAndTheClockIsReadAgainAfterYes) {
  WriteFile(settingsPath, kNoCheck);
  auto core = MakeCore();
  // Dated 90 minutes before the test clock, old enough to raise the question.
  const std::string old = MakeFile("gammel.txt", 90);
  const std::string out = MakeFolder("ut");
  view.fields[Field::FileToEncrypt] = old;
  view.fields[Field::EncryptToFolder] = out;
  view.prompts.confirmAnswers = {MessageAnswer::No};
  core->Encrypt();
  view.RunUntilIdle();
  EXPECT_EQ(view.prompts.Lines(),
            std::vector<std::string>{"[confirm] " + job_texts::kOldFileQuestion});
  EXPECT_TRUE(testing_support::ListFolder(out).empty());

  // The user takes 75 seconds to say Yes: the name has the later time.
  view.prompts.shown.clear();
  view.prompts.onShow = [this] {
    // The clock moves at the question and not at the finishing message. Moving it at both would
    // put `now` 150 seconds on, and the name looked up below would no longer be the one the job
    // used.
    if (view.prompts.shown.back().confirm) {
      now += std::chrono::seconds(75);
    }
  };
  core->Encrypt();
  view.RunUntilIdle();
  // The name is worked out from the moved clock. A job that kept the time from before the question
  // would have made a name 75 seconds earlier, and this file would not exist.
  EXPECT_TRUE(platform::FileExists(ContainerAtNow(out, old)));
}

TEST_F(WindowCoreTest, ErrorThatEscapesAJobIsShownAndTheWindowStaysUsable) {
  WriteFile(settingsPath, kNoCheck);
  const std::string container = MakeContainer("b.txt", "b");
  // Must be set before the core is made, which copies the factory. The exception rises on the
  // job's own thread, where one that escaped would end the whole program, so it has to be caught
  // there and carried to the window as text.
  cryptFactory = [] { return std::make_unique<ThrowingCrypt>(crypto::CreateCryptComponent()); };
  auto core = MakeCore();
  view.fields[Field::FileToEncrypt] = MakeFile("a.txt");
  view.fields[Field::EncryptToFolder] = MakeFolder("ut");
  core->Encrypt();
  view.RunUntilIdle();
  EXPECT_EQ(view.prompts.Lines(), std::vector<std::string>{"[error] komponenten svarte ikke"});
  // The failure must take the same way out as success, or the fields would stay disabled for good.
  EXPECT_TRUE(view.inputEnabled);

  // The decrypt that fails this way does not open the folder.
  view.prompts.shown.clear();
  view.fields[Field::EncryptedFile] = container;
  view.fields[Field::DecryptToFolder] = MakeFolder("inn");
  core->Decrypt();
  view.RunUntilIdle();
  EXPECT_EQ(view.prompts.Lines(), std::vector<std::string>{"[error] komponenten svarte ikke"});
  EXPECT_TRUE(view.opened.empty());
  EXPECT_TRUE(view.inputEnabled);
}

// ---------------------------------------------------------------- start argument

TEST_F(WindowCoreTest, SingleArgumentDecryptsOnceWhenFirstActivated) {
  const std::string container = MakeContainer("brev.txt", "Hei!");
  const std::string target = MakeFolder("sist brukt");
  WriteFile(settingsPath, kNoCheck + "[LastUsedPaths]\nDecryptToFolder=" + target + "\n");
  auto core = MakeCore({container});
  // Restoring has to come before activation: the target folder is known only from the settings,
  // and the decrypt started by the argument reads it from the field. Restoring alone starts
  // nothing.
  core->Restore();
  EXPECT_TRUE(view.prompts.shown.empty());
  core->Activate();
  view.RunUntilIdle();
  EXPECT_EQ(view.fields[Field::EncryptedFile], container);
  EXPECT_EQ(view.prompts.Lines(), std::vector<std::string>{job_texts::kDecryptDone});
  EXPECT_EQ(ReadFile(target + "/brev.txt"), "Hei!");
  EXPECT_EQ(view.opened, std::vector<std::string>{target});
  core->Activate();
  view.RunUntilIdle();
  // The messages were not cleared after the first run, so a second decrypt would make this 2.
  EXPECT_EQ(view.prompts.shown.size(), 1U) << "only the first activation counts";
}

TEST_F(WindowCoreTest, NoArgumentOrTwoDoNothing) {
  const std::string container = MakeContainer("brev.txt", "Hei!");
  WriteFile(settingsPath, kNoCheck + "[LastUsedPaths]\nEncryptedFile=forrige\n");
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, std::vector<std::string>{container, container}}) {
    // Each round has a view and core of its own, so nothing from the round without arguments can
    // hide a fault in the round with two. No password is set because no job may start.
    FakeWindowView fresh;
    window::WindowCoreServices services;
    services.settingsPath = settingsPath;
    services.arguments = arguments;
    window::WindowCore core(fresh, services);
    fresh.core = &core;
    core.Restore();
    core.Activate();
    fresh.RunUntilIdle();
    EXPECT_TRUE(fresh.prompts.shown.empty());
    // The restored path still stands, so neither of the two arguments was put in the field.
    EXPECT_EQ(fresh.fields[Field::EncryptedFile], "forrige");
    EXPECT_TRUE(fresh.opened.empty());
  }
}

// ---------------------------------------------------------------- pickers

TEST_F(WindowCoreTest, PickersOpenWhereTheFieldPointsWithTheirTitles) {
  // The current folder belongs to the whole process, so a change made here would otherwise reach
  // the tests that run later.
  CurrentFolderGuard keep;
  WriteFile(settingsPath, kNoCheck);
  const std::string home = MakeFolder("hjem");
  ASSERT_TRUE(platform::SetCurrentFolder(home));
  // Read back instead of reusing `home`, since the system may spell the same folder differently,
  // for instance where a link is resolved.
  const std::string here = platform::CurrentFolder();
  auto core = MakeCore();
  const std::string data = MakeFolder("data");

  // The view has no scripted answer yet, so these five pickers are cancelled. A file's existing
  // folder is the start; a missing or empty one falls back to the current folder. A folder picker
  // starts in the folder itself, with a trailing separator.
  view.fields[Field::FileToEncrypt] = dir / "borte/fil.txt";
  core->PickFileToEncrypt();
  view.fields[Field::FileToEncrypt] = data + "/fil.txt";
  core->PickFileToEncrypt();
  view.fields[Field::EncryptedFile] = "";
  core->PickEncryptedFile();
  view.fields[Field::DecryptToFolder] = data + "/";
  core->PickDecryptToFolder();
  view.fields[Field::EncryptToFolder] = dir / "borte";
  core->PickEncryptToFolder();
  // Stops the test on a wrong count, since the loop below uses the same index in the table of
  // five.
  ASSERT_EQ(view.picks.size(), 5U);
  const FakeWindowView::PickCall expected[] = {
      {window::kFileToEncryptTitle, "Alle filer |*.*", here},
      {window::kFileToEncryptTitle, "Alle filer |*.*", data},
      {window::kEncryptedFileTitle, "Orv kryptert |*.orvlomre", here},
      {window::kDecryptToFolderTitle, "", platform::WithTrailingSeparator(data)},
      {window::kEncryptToFolderTitle, "", platform::WithTrailingSeparator(here)},
  };
  for (std::size_t i = 0; i < view.picks.size(); ++i) {
    EXPECT_EQ(view.picks[i].title, expected[i].title) << i;
    EXPECT_EQ(view.picks[i].filterPair, expected[i].filterPair) << i;
    EXPECT_EQ(view.picks[i].start, expected[i].start) << i;
  }
  // The loop compares with the same constants the core uses and would not notice a changed
  // wording, so the texts themselves are pinned here.
  EXPECT_EQ(window::kEncryptedFileTitle, std::string("Velg fil som skal dekrypteres."));
  EXPECT_EQ(window::kFileToEncryptTitle, std::string("Velg fil som skal krypteres."));
  EXPECT_EQ(window::kDecryptToFolderTitle, std::string("Velg mappe for dekryptert fil"));
  EXPECT_EQ(window::kEncryptToFolderTitle, std::string("Velg mappe for kryptert fil"));
  // Cancel changed nothing.
  EXPECT_EQ(view.fields[Field::FileToEncrypt], data + "/fil.txt");
  EXPECT_EQ(view.fields[Field::EncryptToFolder], dir / "borte");

  // A chosen file fills its field, and its folder becomes the current one,
  // the fall-back start of every picker.
  view.pickAnswer = MakeFile("data/valgt.orvlomre");
  core->PickEncryptedFile();
  EXPECT_EQ(view.fields[Field::EncryptedFile], *view.pickAnswer);
  const std::string dataAsCurrent = platform::CurrentFolder();
  EXPECT_NE(dataAsCurrent, here);
  view.picks.clear();
  view.pickAnswer = data;
  // An empty field forces the fall-back, so the start shows whether the file choice moved the
  // current folder.
  view.fields[Field::DecryptToFolder] = "";
  core->PickDecryptToFolder();
  ASSERT_EQ(view.picks.size(), 1U);
  EXPECT_EQ(view.picks[0].start, platform::WithTrailingSeparator(dataAsCurrent));
  EXPECT_EQ(view.fields[Field::DecryptToFolder], data);
  EXPECT_EQ(platform::CurrentFolder(), dataAsCurrent) << "a folder choice moves nothing";
}

// ---------------------------------------------------------------- drops

TEST_F(WindowCoreTest, DropFillsTheFieldThatFitsAndNothingWhileAJobRuns) {
  WriteFile(settingsPath, kNoCheck);
  auto core = MakeCore();
  const std::string plain = MakeFile("notat.txt");
  const std::string sealed = MakeFile("notat.txt_2024.03.07.09.05.03.orvlomre");
  const std::string folder = MakeFolder("en mappe");
  EXPECT_TRUE(core->Drop({plain}, true, jobs::DropGroup::Decrypt, false));
  // This check has to come before the lookups below, because indexing the map with a missing key
  // adds an entry.
  EXPECT_TRUE(view.fields.empty()) << "a drag over the window fills nothing";
  // For a file its kind decides and not the group it is dropped on: the plain file goes to the
  // encrypt field although it lands on the decrypt group, and the container finds its field with
  // no group. A folder could go to either side, so without a group it is refused.
  EXPECT_TRUE(core->Drop({plain}, true, jobs::DropGroup::Decrypt, true));
  EXPECT_TRUE(core->Drop({sealed}, true, jobs::DropGroup::None, true));
  EXPECT_TRUE(core->Drop({folder}, true, jobs::DropGroup::Encrypt, true));
  EXPECT_FALSE(core->Drop({folder}, true, jobs::DropGroup::None, true));
  EXPECT_EQ(view.fields[Field::FileToEncrypt], plain);
  EXPECT_EQ(view.fields[Field::EncryptedFile], sealed);
  EXPECT_EQ(view.fields[Field::EncryptToFolder], folder);
  // Counts instead of indexing, which would create the very entry whose absence is checked.
  EXPECT_EQ(view.fields.count(Field::DecryptToFolder), 0U);

  // While a job runs: the job's message is open, and a drop is refused.
  view.fields[Field::EncryptToFolder] = MakeFolder("ut");
  bool refused = false;
  view.prompts.onShow = [&] {
    // The folder is dropped on a named group, which is what a folder needs to be accepted, so the
    // refusal comes from the running job.
    refused = !core->Drop({folder}, true, jobs::DropGroup::Decrypt, true);
  };
  core->Encrypt();
  view.RunUntilIdle();
  EXPECT_TRUE(refused);
  EXPECT_EQ(view.fields.count(Field::DecryptToFolder), 0U);
}

// ---------------------------------------------------------------- stopping

TEST_F(WindowCoreTest, ClosingDuringASealAsksAndYesStopsItLeavesNothingAndCloses) {
  WriteFile(settingsPath, kNoCheck);
  auto core = MakeCore();
  const std::string source = dir / "stor.bin";
  // 8 MiB keeps the seal going past its first progress report, which is where the close request is
  // made.
  WriteFile(source, testing_support::RandomBytes(std::size_t{8} << 20));
  const std::string out = MakeFolder("ut");
  // The name the seal would take, already there.
  WriteFile(ContainerAtNow(out, source), "den gamle");
  view.fields[Field::FileToEncrypt] = source;
  view.fields[Field::EncryptToFolder] = out;
  // The snapshot includes the old container of the same name, so the stopped seal may neither
  // replace nor remove it.
  const auto before = testing_support::SnapshotOf(out);
  bool closedAtOnce = true;
  view.onProgress = [&](const window::ProgressReport&) {
    // Asks to close at the first report only; once the question has been shown, later reports pass
    // by. The answer is queued before the request because the question is put while that call is
    // running.
    if (view.prompts.shown.empty()) {
      view.prompts.answers.push_back(MessageAnswer::Yes);
      closedAtOnce = core->CloseRequested();
    }
  };
  core->Encrypt();
  view.RunUntilIdle();
  EXPECT_FALSE(closedAtOnce) << "the window closed under the running job";
  ASSERT_EQ(view.prompts.shown.size(), 2U);
  EXPECT_EQ(view.prompts.shown[0].text, window::kCloseDuringJob);
  EXPECT_EQ(view.prompts.shown[0].caption, window::kWindowTitle);
  EXPECT_EQ(view.prompts.shown[0].buttons, interfaces::MessageButtons::YesNo);
  EXPECT_EQ(view.prompts.shown[1].text, job_texts::kCancelled);
  EXPECT_EQ(testing_support::SnapshotOf(out), before);
  // The test called the core directly, so this one call is the core closing the window itself
  // after the job has stopped. The view then asks the core again, and this time it agrees.
  EXPECT_EQ(view.closeCalls, 1);
  EXPECT_TRUE(view.closed);
  // Closed as any close: the paths were saved.
  EXPECT_NE(ReadFile(settingsPath).find("FileToEncrypt=" + source), std::string::npos);
}

TEST_F(WindowCoreTest, CancelDuringAnOpenLeavesTheFolderAsItWasAndOpensNoFolder) {
  WriteFile(settingsPath, kNoCheck);
  const std::string container =
      MakeContainer("stor.bin", testing_support::RandomBytes(std::size_t{8} << 20));
  auto core = MakeCore();
  const std::string into = MakeFolder("inn");
  // A file the job has nothing to do with, so that cleaning up after a cancel is seen to spare it.
  WriteFile(into + "/annen.txt", "blir stående");
  view.fields[Field::EncryptedFile] = container;
  view.fields[Field::DecryptToFolder] = into;
  const auto before = testing_support::SnapshotOf(into);
  bool cancelWasEnabled = false;
  view.onProgress = [&](const window::ProgressReport&) {
    // Cancels at the first report that finds the button enabled. Later reports may repeat the
    // request, so asking twice must do no harm.
    if (view.cancelEnabled) {
      cancelWasEnabled = true;
      core->RequestCancel();
    }
  };
  core->Decrypt();
  view.RunUntilIdle();
  EXPECT_TRUE(cancelWasEnabled);
  EXPECT_EQ(view.prompts.Lines(), std::vector<std::string>{job_texts::kCancelled});
  // The partly opened file must be gone and the other file untouched.
  EXPECT_EQ(testing_support::SnapshotOf(into), before);
  EXPECT_TRUE(view.opened.empty());
  EXPECT_TRUE(view.inputEnabled);
}

// The window goes while the job waits for an answer: the core stops the job,
// answers No for the person, and waits for it; nothing is overwritten and
// nothing queued for the window runs after it.
TEST_F(WindowCoreTest, CoreThatGoesDuringAQuestionAnswersNoAndWaitsForTheJob) {
  WriteFile(settingsPath, kNoCheck);
  const std::string container = MakeContainer("brev.txt", "ny tekst");
  const std::string into = MakeFolder("inn");
  WriteFile(into + "/brev.txt", "gammel tekst");
  auto core = MakeCore();
  view.fields[Field::EncryptedFile] = container;
  view.fields[Field::DecryptToFolder] = into;
  const auto before = testing_support::SnapshotOf(into);
  core->Decrypt();
  // The overwrite question is on its way to the window; the window goes.
  ASSERT_TRUE(view.WaitForPosted());
  // Gives the job's thread time to get from posting the question to waiting for its answer, the
  // state in which the core is to be destroyed.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Destroying the core waits for the job on this very thread, which therefore cannot run the
  // queued question. The core must answer it itself, or the two would wait for each other for
  // ever.
  core.reset();
  // The view would otherwise ask a destroyed core whether it is busy.
  view.core = nullptr;
  // The question is still queued and is run now, after the core has gone, so the task must notice
  // that and neither show a box nor touch the core.
  view.RunUntilIdle();
  EXPECT_TRUE(view.prompts.shown.empty());
  EXPECT_TRUE(view.opened.empty());
  // The file in the folder still holds its old text, which is what the answer No means for the
  // job.
  EXPECT_EQ(testing_support::SnapshotOf(into), before);
}

}  // namespace
