// lomre-set-password on a real pseudo-terminal: it asks twice without echo,
// and two answers that differ write nothing.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "folder_snapshot.h"
#include "signin/settings_file.h"
#include "test_support.h"

namespace {

using testing_support::BuiltProgram;
using testing_support::SnapshotOf;
using testing_support::TempDir;
using testing_support::WriteFile;

// The tool on a new terminal, answering each prompt with the next line.
struct TerminalRun {
  std::string screen;  // everything the terminal showed
  int exitCode = -1;
};

// Forks the tool onto a pseudo-terminal, then alternates between reading what it shows and typing
// an answer, until the terminal closes or 30 seconds pass.
TerminalRun RunOnTerminal(const std::string& settings, const std::string& first,
                          const std::string& second) {
  const std::string program = BuiltProgram("lomre-set-password");
  int master = -1;
  const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
  if (child < 0) {
    throw std::runtime_error("forkpty failed");
  }
  if (child == 0) {
    execl(program.c_str(), program.c_str(), "--file", settings.c_str(), nullptr);
    // Reached only when execl fails. _exit leaves the test's own exit handlers and unflushed
    // output to the parent.
    _exit(127);
  }
  TerminalRun run;
  const std::string answers[] = {first + "\n", second + "\n"};
  const char* const prompts[] = {"Passord: ", "Gjenta passord: "};
  std::size_t answered = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd wait{master, POLLIN, 0};
    // The 100 ms limit brings the loop back to its deadline check when the tool is silent.
    if (poll(&wait, 1, 100) > 0) {
      char buffer[256];
      const ssize_t got = read(master, buffer, sizeof buffer);
      if (got <= 0) {
        break;  // the tool ended and the terminal closed
      }
      run.screen.append(buffer, static_cast<std::size_t>(got));
    }
    // The search covers everything shown so far, so a prompt split over two reads is still found.
    // The capital P keeps the first prompt from matching inside the second.
    if (answered < 2 && run.screen.find(prompts[answered]) != std::string::npos) {
      // Each answer after its own prompt, so no echo can hide in a read-ahead.
      run.screen += "|";
      if (write(master, answers[answered].data(), answers[answered].size()) < 0) {
        break;
      }
      ++answered;
    }
  }
  // Closing the master hangs up the terminal, and the SIGHUP that follows by default ends a tool
  // still waiting at the deadline, so that waitpid can return.
  close(master);
  int status = 0;
  waitpid(child, &status, 0);
  // Death by a signal becomes 128 plus its number, as in a shell: SIGHUP, 1, gives 129 and cannot
  // pass for an expected 0 or 1.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

TEST(SetPasswordTerminalTest, AsksTwiceWithoutEcho) {
  TempDir dir;
  const TerminalRun run = RunOnTerminal(dir / "s.ini", "Hemmelig9", "Hemmelig9");
  EXPECT_EQ(run.exitCode, 0) << run.screen;
  EXPECT_NE(run.screen.find("Gjenta passord: "), std::string::npos) << run.screen;
  EXPECT_EQ(run.screen.find("Hemmelig9"), std::string::npos) << "echoed: " << run.screen;
  EXPECT_EQ(signin::SettingsFile(dir / "s.ini").ReadString("Password", "hash", ""),
            "euAyoz2jBu2IccPQEo4Sfw==");
}

TEST(SetPasswordTerminalTest, TwoAnswersThatDifferWriteNothing) {
  TempDir dir;
  // An older hash is already there, so the snapshots would show a changed or emptied file as well
  // as a new one.
  WriteFile(dir / "s.ini", "[Password]\nhash=gammel\n");
  const testing_support::FolderSnapshot before = SnapshotOf(dir.path());
  const TerminalRun run = RunOnTerminal(dir / "s.ini", "Hemmelig9", "Hemmelig8");
  EXPECT_EQ(run.exitCode, 1) << run.screen;
  EXPECT_NE(run.screen.find("the two passwords differ; nothing written"), std::string::npos)
      << run.screen;
  EXPECT_EQ(SnapshotOf(dir.path()), before);
}

}  // namespace
