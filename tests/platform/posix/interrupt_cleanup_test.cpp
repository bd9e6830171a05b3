// Interrupted processes remove their registered temporary files and end by
// the signal; a file-size limit is a failed write, not a kill.
#include "platform/interrupt_cleanup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/random_number.h"
#include "test_support.h"

namespace {

using testing_support::ReadFile;
using testing_support::RunInChild;
using testing_support::TempDir;
using testing_support::WriteFile;

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

class InterruptCleanupTest : public ::testing::TestWithParam<int> {};

TEST_P(InterruptCleanupTest, RemovesRegisteredFilesAndEndsBySignal) {
  const int signalNumber = GetParam();
  const TempDir dir;
  const std::string byFolder = dir / "~byFolder.tmp";
  const std::string released = dir / "~released.tmp";
  const std::string kept = dir / "kept.txt";
  WriteFile(kept, "stays");

  const int status = RunInChild([&] {
    signal(signalNumber, SIG_DFL);  // as a user's program gets it, whatever the runner ignores
    platform::InstallInterruptCleanup();
    const platform::OpenFolder folder(dir.path());
    const platform::RemoveOnInterrupt registered(folder, "~byFolder.tmp");
    std::optional<platform::RemoveOnInterrupt> third(std::in_place, folder, "~released.tmp");
    WriteFile(byFolder, "plain");
    WriteFile(released, "done");
    third.reset();
    kill(getpid(), signalNumber);
    for (;;) {
      pause();
    }
    return 0;
  });

  EXPECT_EQ(status, -signalNumber);
  EXPECT_FALSE(Exists(byFolder));
  EXPECT_EQ(ReadFile(released), "done");
  EXPECT_EQ(ReadFile(kept), "stays");
}

// A batch registers many temporary files at once: each number in it at the
// signal is removed; one taken back, and every one of a batch that is gone,
// stay.
TEST_P(InterruptCleanupTest, RemovesEveryFileOfABatch) {
  const int signalNumber = GetParam();
  const TempDir dir;
  const auto path = [&dir](std::uint64_t number) {
    return dir / platform::TemporaryFileName(number);
  };
  const std::vector<std::uint64_t> inBatch = {11, 12, 0xFFFF'FFFF'FFFF'FFFF};
  const std::uint64_t takenBack = 13;
  const std::uint64_t ofAGoneBatch = 14;

  const int status = RunInChild([&] {
    signal(signalNumber, SIG_DFL);
    platform::InstallInterruptCleanup();
    const platform::OpenFolder folder(dir.path());
    {
      platform::RemoveBatchOnInterrupt gone(folder);
      gone.Add(ofAGoneBatch);
      WriteFile(path(ofAGoneBatch), "kept");
    }
    platform::RemoveBatchOnInterrupt batch(folder);
    batch.Reserve(2);
    for (const std::uint64_t number : inBatch) {
      batch.Add(number);
      WriteFile(path(number), "plain");
    }
    batch.Add(takenBack);
    batch.DropLast();
    WriteFile(path(takenBack), "another's");
    kill(getpid(), signalNumber);
    for (;;) {
      pause();
    }
    return 0;
  });

  EXPECT_EQ(status, -signalNumber);
  for (const std::uint64_t number : inBatch) {
    EXPECT_FALSE(Exists(path(number))) << number;
  }
  EXPECT_EQ(ReadFile(path(takenBack)), "another's");
  EXPECT_EQ(ReadFile(path(ofAGoneBatch)), "kept");
}

// A folder made for the output goes with the temporary file in it; a folder
// that was there before stays, and so does a made one that is not empty.
TEST_P(InterruptCleanupTest, RemovesMadeFoldersAfterTheFilesInThem) {
  const int signalNumber = GetParam();
  const TempDir dir;
  const std::string before = dir / "before";
  ASSERT_EQ(testing_support::MakeFolder(before, 0777), 0);
  const std::string full = dir / "full";

  const int status = RunInChild([&] {
    signal(signalNumber, SIG_DFL);  // as a user's program gets it, whatever the runner ignores
    platform::InstallInterruptCleanup();
    const auto top = platform::RemoveOnInterrupt::MakeFolder(dir / "made");
    const auto inner = platform::RemoveOnInterrupt::MakeFolder(dir / "made/inner");
    const auto again = platform::RemoveOnInterrupt::MakeFolder(before);
    const auto other = platform::RemoveOnInterrupt::MakeFolder(full);
    if (!top || !inner || again || !other) {
      return 1;
    }
    const platform::OpenFolder inside(dir / "made/inner");
    const platform::RemoveOnInterrupt temporary(inside, "~part.tmp");
    WriteFile(dir / "made/inner/~part.tmp", "part");
    WriteFile(full + "/someone-elses.txt", "stays");
    kill(getpid(), signalNumber);
    for (;;) {
      pause();
    }
    return 0;
  });

  EXPECT_EQ(status, -signalNumber);
  EXPECT_FALSE(Exists(dir / "made"));
  EXPECT_TRUE(Exists(before));
  EXPECT_EQ(ReadFile(full + "/someone-elses.txt"), "stays");
}

// A signal that comes while interrupts are held waits until the holder is
// done; then the files are removed and the process ends by the signal.
TEST_P(InterruptCleanupTest, HeldInterruptWaitsForTheStep) {
  const int signalNumber = GetParam();
  const TempDir dir;
  const std::string temporary = dir / "~held.tmp";
  const std::string finished = dir / "finished.txt";

  const int status = RunInChild([&] {
    signal(signalNumber, SIG_DFL);  // as a user's program gets it, whatever the runner ignores
    platform::InstallInterruptCleanup();
    const platform::OpenFolder folder(dir.path());
    const platform::RemoveOnInterrupt registered(folder, "~held.tmp");
    WriteFile(temporary, "part");
    {
      const platform::HoldInterrupts hold;
      kill(getpid(), signalNumber);
      usleep(200 * 1000);  // the watcher has had every chance to run
      WriteFile(finished, Exists(temporary) ? "step finished first" : "cut");
    }
    for (;;) {
      pause();
    }
    return 0;
  });

  EXPECT_EQ(status, -signalNumber);
  EXPECT_EQ(ReadFile(finished), "step finished first");
  EXPECT_FALSE(Exists(temporary));
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptCleanupTest,
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM,
                                           SIGVTALRM, SIGPROF, SIGUSR1, SIGUSR2, SIGXCPU, SIGIO,
                                           SIGPWR, SIGSTKFLT, SIGRTMIN, SIGRTMAX));

// A signal ignored before the cleanup is installed (as nohup leaves SIGHUP)
// stays ignored: the process goes on, its files in place.
TEST(InterruptCleanup, SignalIgnoredBeforeStaysIgnored) {
  const TempDir dir;
  const std::string temporary = dir / "~kept.tmp";
  const int status = RunInChild([&] {
    signal(SIGHUP, SIG_IGN);
    signal(SIGUSR1, SIG_IGN);
    platform::InstallInterruptCleanup();
    const platform::OpenFolder folder(dir.path());
    const platform::RemoveOnInterrupt registered(folder, "~kept.tmp");
    WriteFile(temporary, "part");
    kill(getpid(), SIGHUP);
    kill(getpid(), SIGUSR1);
    usleep(200 * 1000);  // the watcher has had every chance to run
    return Exists(temporary) ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadFile(temporary), "part");
}

TEST(InterruptCleanup, FileSizeLimitIsAFailedWriteNotAKill) {
  const TempDir dir;
  const std::string path = dir / "limited.bin";
  const int status = RunInChild([&] {
    platform::InstallInterruptCleanup();
    rlimit limit{};
    limit.rlim_cur = 100;
    limit.rlim_max = RLIM_INFINITY;
    setrlimit(RLIMIT_FSIZE, &limit);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const std::string bytes(1000, 'x');
    const ssize_t first = write(fd, bytes.data(), bytes.size());
    const ssize_t second = write(fd, bytes.data(), bytes.size());
    close(fd);
    return first == 100 && second < 0 ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
