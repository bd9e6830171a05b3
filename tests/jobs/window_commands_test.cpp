// The window's two commands without a window: each check in its order, the
// age question, and the container's name for a fixed clock.
#include "jobs/window_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "fake_prompts.h"
#include "job_texts.h"
#include "platform/file_system.h"
#include "scoped_env.h"
#include "system_values.h"
#include "test_support.h"

using job_texts::kContainerMissing;
using job_texts::kDecryptDone;
using job_texts::kDecryptFolderMissing;
using job_texts::kFileMissing;
using job_texts::kNoWriteAccess;
using testing_support::ListFolder;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

using FakeCommandPrompts = testing_support::BasicFakePrompts<jobs::ICommandPrompts>;

// 09:05:03 on 7 March 2024, in UTC for the whole test.
constexpr std::int64_t kNow = 1709802303;

// Runs the commands against a real folder with a fixed clock and scripted prompts. `dir_` holds
// the file to seal and the target folder Ut, while `tmp_` serves as the temporary folder, so
// leftovers there can be detected.
class WindowCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The expected names contain the local time. The C library has to reread TZ through tzset, or
    // 09.05.03 would shift with the machine's zone.
    testing_support::SetEnvVar("TZ", "UTC");
    tzset();
    ASSERT_EQ(testing_support::MakeFolder(dir_ / "Ut", 0755), 0);
    WriteFile(dir_ / "rapport.pdf", "%PDF-1.4 report\n");
  }
  void TearDown() override {
    testing_support::SetEnvVar("TZ", std::nullopt);
    tzset();
    // Runs after each test body, while `tmp_` still exists, so every test here also checks that
    // the temporary folder ends up empty.
    EXPECT_TRUE(ListFolder(tmp_.path()).empty()) << "the temporary archive was left behind";
  }

  // Runs the encrypt command with the file written `minutesAgo` before now.
  void Encrypt(double minutesAgo, const std::string& folder) {
    // A negative value puts the time after the clock: -120 gives kNow + 7200 seconds, while 59
    // gives kNow - 3540.
    const auto written = static_cast<std::int64_t>(kNow - minutesAgo * 60);
    ASSERT_TRUE(testing_support::SetLastWriteTime(dir_ / "rapport.pdf", written));
    // The last argument is the clock the command reads. Age and container name both follow from
    // kNow, whatever the real date.
    jobs::RunEncryptCommand("passord", dir_ / "rapport.pdf", folder, prompts_, {}, [] {
      return std::chrono::system_clock::time_point(std::chrono::seconds(kNow));
    });
  }

  TempDir dir_;
  TempDir tmp_;
  // Must stay below `tmp_`: members are built in declaration order, and this one needs the path.
  testing_support::ScopedTmpdir tmpdir_{tmp_.path()};
  FakeCommandPrompts prompts_;
};

// How Lines() renders the age question; the prefix sets it apart from plain messages.
const std::string kOld = "[confirm] " + job_texts::kOldFileQuestion;

// What joins the chosen folder, as typed, to the container's name: the
// system's own separator.
const std::string kJoin = testing_support::kSeparator;

// At 59 minutes the file is just inside the hour, so the success message is the only line
// expected.
TEST_F(WindowCommandsTest, FreshFileIsSealedUnderTheClocksName) {
  Encrypt(59, dir_ / "Ut");
  const std::string target = dir_ / "Ut" + kJoin + "rapport.pdf_2024.03.07.09.05.03.orvlomre";
  EXPECT_EQ(prompts_.Lines(), std::vector<std::string>{"Filen er ferdig kryptert: " + target});
  EXPECT_TRUE(platform::FileExists(target));
  EXPECT_EQ(ListFolder(dir_ / "Ut"),
            std::vector<std::string>{"rapport.pdf_2024.03.07.09.05.03.orvlomre"});
}

// Every way through the checks to the job: the question only for a file
// older than an hour, and the folder taken as typed into the name.
TEST_F(WindowCommandsTest, PassingChecksSealAndSayWhere) {
  struct Case {
    const char* name;
    double minutesAgo;
    std::string folder;
    std::vector<std::string> said;  // "<done>" for the job's success message
  };
  const std::string container = "rapport.pdf_2024.03.07.09.05.03.orvlomre";
  // With the trailing slash the message shows two separators in a row, since the folder is joined
  // as typed, yet the container lands in the same Ut.
  const std::vector<Case> cases = {
      {"written just now", 0, dir_ / "Ut", {"<done>"}},
      {"a day old, Yes", 60 * 24, dir_ / "Ut", {kOld, "<done>"}},
      {"written in the future", -120, dir_ / "Ut", {"<done>"}},
      {"folder with a trailing slash", 0, dir_ / "Ut/", {"<done>"}},
  };
  for (const auto& c : cases) {
    prompts_.shown.clear();
    // Assigned anew for each row, so a Yes left unused by a row without a question does not pile
    // up.
    prompts_.confirmAnswers = {interfaces::MessageAnswer::Yes};
    Encrypt(c.minutesAgo, c.folder);
    std::string done = "Filen er ferdig kryptert: " + c.folder;
    done += kJoin;
    done += container;
    std::vector<std::string> said = c.said;
    // The success text depends on the row's folder, so the placeholder is filled in only here.
    for (std::string& line : said) {
      if (line == "<done>") line = done;
    }
    EXPECT_EQ(prompts_.Lines(), said) << c.name;
    EXPECT_EQ(ListFolder(dir_ / "Ut"), std::vector<std::string>{container}) << c.name;
    // The fixed clock gives every row the same container name; without the removal the next row
    // would meet an existing target.
    std::remove((dir_ / "Ut/" + container).c_str());
  }
}

TEST_F(WindowCommandsTest, OldFileAsksFirstAndNoStops) {
  prompts_.confirmAnswers = {interfaces::MessageAnswer::No};
  // 61 minutes is just past the hour and, with the 59 used above, brackets the limit from both
  // sides.
  Encrypt(61, dir_ / "Ut");
  EXPECT_EQ(prompts_.Lines(), std::vector<std::string>{kOld});
  EXPECT_TRUE(ListFolder(dir_ / "Ut").empty());
}

TEST_F(WindowCommandsTest, ChecksStopAtTheFirstFailure) {
  struct Case {
    const char* name;
    double minutesAgo;
    std::string file;
    std::string folder;
    std::vector<std::string> said;
  };
  const std::string missingFolder = "Mappe finnes ikke! Velg mappe.";
  // The rows pin the order of the checks: file, age, folder, write access. The 61-minute row shows
  // the age question coming before the missing folder is reported. No answer is queued in this
  // test, so that row goes on with the reply the fake gives by itself.
  const std::vector<Case> cases = {
      {"file missing", 0, dir_ / "gone.pdf", dir_ / "Ut", {kFileMissing}},
      {"file is a folder", 0, dir_ / "Ut", dir_ / "Ut", {kFileMissing}},
      {"file field empty", 0, "", dir_ / "Ut", {kFileMissing}},
      {"old file, Yes, then the folder is missing",
       61,
       dir_ / "rapport.pdf",
       dir_ / "nope",
       {kOld, missingFolder}},
      {"written 59 minutes ago asks nothing",
       59,
       dir_ / "rapport.pdf",
       dir_ / "nope",
       {missingFolder}},
      {"written in the future asks nothing",
       -30,
       dir_ / "rapport.pdf",
       dir_ / "nope",
       {missingFolder}},
      {"folder field empty", 0, dir_ / "rapport.pdf", "", {missingFolder}},
      // Nobody, root included, may create files in /proc.
      {"no write access", 0, dir_ / "rapport.pdf", "/proc", {kNoWriteAccess}},
  };
  for (const auto& c : cases) {
    prompts_.shown.clear();
    // Set on rapport.pdf even in rows that name another file, so each row starts from a known age.
    ASSERT_TRUE(testing_support::SetLastWriteTime(
        dir_ / "rapport.pdf", static_cast<std::int64_t>(kNow - c.minutesAgo * 60)));
    jobs::RunEncryptCommand("passord", c.file, c.folder, prompts_, {}, [] {
      return std::chrono::system_clock::time_point(std::chrono::seconds(kNow));
    });
    EXPECT_EQ(prompts_.Lines(), c.said) << c.name;
  }
  // Checked once after all rows: none of them may have got as far as writing a container.
  EXPECT_TRUE(ListFolder(dir_ / "Ut").empty());
}

TEST_F(WindowCommandsTest, PathWithSemicolonIsOneFile) {
  // This file keeps its real write time. On a machine whose clock is past kNow that counts as the
  // future, so no age question is expected.
  WriteFile(dir_ / "a;b.txt", "one file\n");
  jobs::RunEncryptCommand("passord", dir_ / "a;b.txt", dir_ / "Ut", prompts_, {}, [] {
    return std::chrono::system_clock::time_point(std::chrono::seconds(kNow));
  });
  // Stops the test here if the folder is empty, before the next line indexes into it.
  ASSERT_EQ(ListFolder(dir_ / "Ut").size(), 1u);
  EXPECT_EQ(ListFolder(dir_ / "Ut")[0], "a;b.txt_2024.03.07.09.05.03.orvlomre");
  const std::string container = dir_ / "Ut" + kJoin + "a;b.txt_2024.03.07.09.05.03.orvlomre";
  ASSERT_EQ(prompts_.Lines(), std::vector<std::string>{"Filen er ferdig kryptert: " + container});

  // Opened again, the one file comes back whole.
  prompts_.shown.clear();
  // A new folder holds no file of the same name, so no overwrite question can come up.
  ASSERT_EQ(testing_support::MakeFolder(dir_ / "Tilbake", 0755), 0);
  EXPECT_TRUE(jobs::RunDecryptCommand("passord", container, dir_ / "Tilbake", prompts_, {}));
  EXPECT_EQ(prompts_.Lines(), std::vector<std::string>{kDecryptDone});
  EXPECT_EQ(ListFolder(dir_ / "Tilbake"), std::vector<std::string>{"a;b.txt"});
  EXPECT_EQ(testing_support::ReadFile(dir_ / "Tilbake/a;b.txt"), "one file\n");
}

TEST_F(WindowCommandsTest, DecryptChecksAndTheJob) {
  Encrypt(0, dir_ / "Ut");
  const std::string container = dir_ / "Ut/rapport.pdf_2024.03.07.09.05.03.orvlomre";
  ASSERT_EQ(testing_support::MakeFolder(dir_ / "Inn", 0755), 0);

  struct Case {
    const char* name;
    std::string container;
    std::string folder;
    // The expected return value: false when a check stopped the command before the job.
    bool jobRan;
    std::vector<std::string> said;
  };
  // The successful row comes last, so Inn is still empty when the job runs and the only line is
  // the closing message.
  const std::vector<Case> cases = {
      {"container field empty", "", dir_ / "Inn", false, {kContainerMissing}},
      {"container is a folder", dir_ / "Inn", dir_ / "Inn", false, {kContainerMissing}},
      {"folder field empty", container, "", false, {kDecryptFolderMissing}},
      {"container missing", dir_ / "gone.orvlomre", dir_ / "Inn", false, {kContainerMissing}},
      {"folder missing", container, dir_ / "nope", false, {kDecryptFolderMissing}},
      {"no write access", container, "/proc", false, {kNoWriteAccess}},
      {"opened", container, dir_ / "Inn", true, {kDecryptDone}},
  };
  for (const auto& c : cases) {
    prompts_.shown.clear();
    EXPECT_EQ(jobs::RunDecryptCommand("passord", c.container, c.folder, prompts_, {}), c.jobRan)
        << c.name;
    EXPECT_EQ(prompts_.Lines(), c.said) << c.name;
  }
  // The file comes back under its original name, without the time stamp that only the container
  // carries.
  EXPECT_EQ(testing_support::ReadFile(dir_ / "Inn/rapport.pdf"), "%PDF-1.4 report\n");
}

}  // namespace
