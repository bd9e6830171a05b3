// The window's jobs against what POSIX systems have besides: locks held
// with flock, mode bits, and FIFOs where a target is written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../jobs_fixture.h"
#include "fake_prompts.h"
#include "job_texts.h"
#include "jobs/decrypt_job.h"
#include "jobs/encrypt_job.h"
#include "test_support.h"

using job_texts::kDecryptDone;
using jobs::JobOutcome;
using jobs::JobResult;
using jobs_tests::Exists;
using jobs_tests::JobsTest;
using jobs_tests::MakeReadOnly;
using testing_support::FakePrompts;
using testing_support::ListFolder;
using testing_support::ReadFile;
using testing_support::WriteFile;

namespace {

// The window's pass over existing files: only the first existing entry is
// probed for a lock, the question comes once, and the answers decide.
TEST_F(JobsTest, ExistingFilesInTheWindow) {
  // One container serves every row; each row opens it into a folder of its own.
  const std::string container = Seal({{"a.txt", "new a"}, {"b.txt", "new b"}, {"c.txt", "new c"}});
  // The rows append the entry's name to this text. A read-only file and a file held by flock are
  // expected to raise the very same box.
  const std::string lockText = "Lukk programmet som har denne filen åpen før du klikker Ok: \n\r";
  const std::string lockCaption = "Filen er låst av ett annet program";
  const std::string still = "Filen fremdeles låst av ett annet program. Avbryter!";
  // One row gives the folder before the job, what happens while a box is up, and everything the
  // user and the folder should show afterwards.
  struct Case {
    const char* label;
    std::vector<std::string> existing;  // made with "old" content
    // An empty function means nothing to prepare. The loop tests for that first, since calling an
    // empty std::function throws.
    std::function<void(const std::string& folder)> prepare;
    std::function<void(const std::string& folder)> release;  // at the lock prompt
    // Replies to the yes/no question only. Rows where just the lock box appears list none.
    std::vector<interfaces::MessageAnswer> answers;
    JobOutcome outcome;
    std::vector<std::string> boxes;  // texts of the system boxes, in order
    std::vector<std::string> messages;
    std::vector<std::string> after;  // a.txt, b.txt, c.txt ("" = absent)
  };
  // Builds a function that fits the row's `prepare`. The name is captured as a pointer, which is
  // fine for the string literals passed here because they live as long as the program.
  const auto readOnly = [](const char* name) {
    return [name](const std::string& folder) { MakeReadOnly(folder + "/" + name, true); };
  };
  const auto writable = [](const char* name) {
    return [name](const std::string& folder) { MakeReadOnly(folder + "/" + name, false); };
  };
  // Shared by the two lambdas below and by the cleanup after each job; -1 means that no lock is
  // held.
  int lockFd = -1;
  // A flock belongs to the open file description, so a second open of the same file conflicts with
  // it even within this process. That is why no child process is needed here.
  const auto holdLock = [&lockFd](const std::string& folder) {
    lockFd = ::open((folder + "/a.txt").c_str(), O_RDWR);
    ASSERT_GE(lockFd, 0);
    // With LOCK_NB an unexpected holder makes the test fail at once instead of hanging.
    ASSERT_EQ(::flock(lockFd, LOCK_EX | LOCK_NB), 0);
  };
  // Closing the only descriptor gives up the lock. The folder parameter is unused and is there to
  // fit `release`.
  const auto dropLock = [&lockFd](const std::string&) {
    ::close(lockFd);
    lockFd = -1;
  };
  const std::string q = "Overskrive gamle filer?";
  // Take the row made writable at the prompt: a.txt is read-only, so the lock box comes first; its
  // callback makes the file writable, the next probe passes, the question gets Yes, and all three
  // files end up new. Without a release the second probe fails too, and the job stops with the
  // `still` message and no question.
  const Case cases[] = {
      {"nothing exists",
       {},
       {},
       {},
       {},
       JobOutcome::Done,
       {},
       {kDecryptDone},
       {"new a", "new b", "new c"}},
      {"two exist, Yes",
       {"b.txt", "c.txt"},
       {},
       {},
       {interfaces::MessageAnswer::Yes},
       JobOutcome::Done,
       {q},
       {kDecryptDone},
       {"new a", "new b", "new c"}},
      {"one exists, No",
       {"b.txt"},
       {},
       {},
       {interfaces::MessageAnswer::No},
       JobOutcome::Stopped,
       {q},
       {},
       {"", "old", ""}},
      {"read-only, made writable at the prompt",
       {"a.txt", "b.txt"},
       readOnly("a.txt"),
       writable("a.txt"),
       {interfaces::MessageAnswer::Yes},
       JobOutcome::Done,
       {lockText + "a.txt", q},
       {kDecryptDone},
       {"new a", "new b", "new c"}},
      {"read-only and still so",
       {"a.txt"},
       readOnly("a.txt"),
       {},
       {},
       JobOutcome::Stopped,
       {lockText + "a.txt"},
       {still},
       {"old", "", ""}},
      {"held by a lock, released at the prompt",
       {"a.txt"},
       holdLock,
       dropLock,
       {interfaces::MessageAnswer::Yes},
       JobOutcome::Done,
       {lockText + "a.txt", q},
       {kDecryptDone},
       {"new a", "new b", "new c"}},
      {"held by a lock that stays",
       {"a.txt"},
       holdLock,
       {},
       {},
       JobOutcome::Stopped,
       {lockText + "a.txt"},
       {still},
       {"old", "", ""}},
      // Only the first existing file is probed: the read-only second one is
      // found by the extraction, which names it and, all or nothing, leaves
      // the folder as it was.
      {"second existing file read-only",
       {"a.txt", "c.txt"},
       readOnly("c.txt"),
       {},
       {interfaces::MessageAnswer::Yes},
       JobOutcome::Failed,
       {q},
       {"Disse filene ble ikke pakket ut:\n\rc.txt"},
       {"old", "", "old"}},
  };
  // Numbers the folders, out0 to out7, so that no row sees what an earlier one left.
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string folder = work_ / ("out" + std::to_string(round++));
    std::filesystem::create_directories(folder);
    for (const auto& name : c.existing) {
      WriteFile(std::filesystem::path(folder) / name, "old");
    }
    if (c.prepare) {
      c.prepare(folder);
    }
    FakePrompts prompts;
    prompts.answers.assign(c.answers.begin(), c.answers.end());
    // Plays the user while a box is up: whatever `release` changes is in place before the job
    // probes the file again. The buttons tell the boxes apart, Ok for the lock and YesNo for the
    // overwrite question.
    prompts.onBox = [&](const testing_support::Shown& box) {
      if (box.buttons == interfaces::MessageButtons::Ok) {
        EXPECT_EQ(box.caption, lockCaption);
        if (c.release) {
          c.release(folder);
        }
      } else {
        EXPECT_EQ(box.caption, "Filen(e) finnes fra før");
        EXPECT_EQ(box.buttons, interfaces::MessageButtons::YesNo);
      }
    };
    const JobResult result =
        jobs::DecryptToFolder("pw", container, folder, true, Services(&prompts));
    // In the row where the lock stays, nothing has closed the descriptor yet. It has to go before
    // a later row could overwrite lockFd and leak it.
    if (lockFd >= 0) {
      dropLock(folder);
    }
    EXPECT_EQ(result.outcome, c.outcome) << result.detail;
    std::vector<std::string> boxes;
    // `shown` also records plain messages, so the boxes are picked out here and the messages are
    // compared separately below.
    for (const auto& s : prompts.shown) {
      if (s.box) boxes.push_back(s.text);
    }
    EXPECT_EQ(boxes, c.boxes);
    EXPECT_EQ(prompts.Messages(), c.messages);
    // A leftover answer would mean that an expected question was never asked.
    EXPECT_TRUE(prompts.answers.empty());
    const char* names[] = {"a.txt", "b.txt", "c.txt"};
    for (int i = 0; i < 3; ++i) {
      const std::string path = folder + "/" + names[i];
      // An absent file reads as "", the same as an empty one; this works because neither the old
      // files nor the entries are empty.
      EXPECT_EQ(Exists(path) ? ReadFile(path) : "", c.after[i]) << names[i];
    }
  }
}

// A target that is no ordinary writable file is refused, and the window
// says why.
TEST_F(JobsTest, RefusedTargetsAreNamedInTheWindow) {
  WriteFile(work_ / "a.txt", "alpha");
  WriteFile(work_ / "read-only.orvlomre", "older");
  ASSERT_EQ(::chmod((work_ / "read-only.orvlomre").c_str(), 0444), 0);
  std::filesystem::create_directories(work_ / "folder.orvlomre");
  // Opening a FIFO for writing normally waits for a reader, and there is none here, so a job that
  // simply opened the target would hang.
  ASSERT_EQ(::mkfifo((work_ / "fifo.orvlomre").c_str(), 0600), 0);
  struct Case {
    std::string target;
    std::string reason;
  };
  // Each reason ends with the full target path, and the window puts "Kryptering feilet: " in front
  // of it.
  const Case cases[] = {
      {work_ / "read-only.orvlomre", "Filen er skrivebeskyttet: " + (work_ / "read-only.orvlomre")},
      {work_ / "folder.orvlomre", "Målet er en mappe: " + (work_ / "folder.orvlomre")},
      {work_ / "fifo.orvlomre", "Målet er ikke en vanlig fil: " + (work_ / "fifo.orvlomre")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    FakePrompts prompts;
    const JobResult result =
        jobs::EncryptFile("pw", work_ / "a.txt", c.target, true, Services(&prompts));
    EXPECT_EQ(result.outcome, JobOutcome::Failed);
    EXPECT_EQ(prompts.Messages(), std::vector<std::string>{"Kryptering feilet: " + c.reason});
  }
  EXPECT_EQ(ReadFile(work_ / "read-only.orvlomre"), "older");
  // The full listing also shows that no refused attempt left a partial or temporary file beside
  // its target.
  EXPECT_EQ(ListFolder(work_.path()),
            (std::vector<std::string>{"a.txt", "fifo.orvlomre", "folder.orvlomre",
                                      "read-only.orvlomre"}));
}

}  // namespace
