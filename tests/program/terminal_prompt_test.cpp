// The password prompt on a real pseudo-terminal, run the way a shell with
// job control runs it (its own process group, in the foreground): Ctrl+Z
// gives the terminal its echo back while the program is stopped, going on
// turns echo off again, and Ctrl+C ends the run like any interrupted
// program, with no message.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

using testing_support::BuiltProgram;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

using namespace std::chrono_literals;

// `argv` on a new pseudo-terminal, started as a shell with job control
// starts a command: a session leader on the terminal waits for it, and the
// command runs in a process group of its own, the terminal's foreground
// group. The leader ends with the command's exit code, or 128 + the signal
// that ended it, as the shell reports it.
class TerminalJob {
 public:
  explicit TerminalJob(const std::vector<std::string>& argv, const std::string& folder) {
    std::vector<char*> args;
    for (const auto& a : argv) {
      args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    leader_ = forkpty(&master_, nullptr, nullptr, nullptr);
    if (leader_ < 0) {
      throw std::runtime_error("forkpty failed");
    }
    if (leader_ == 0) {
      // Only async-signal-safe calls from here on.
      signal(SIGTTOU, SIG_IGN);
      const pid_t command = fork();
      if (command == 0) {
        setpgid(0, 0);
        tcsetpgrp(STDIN_FILENO, getpid());
        signal(SIGTTOU, SIG_DFL);
        if (chdir(folder.c_str()) != 0) {
          _exit(126);
        }
        execv(args[0], args.data());
        _exit(127);
      }
      setpgid(command, command);
      tcsetpgrp(STDIN_FILENO, command);
      int status = 0;
      while (waitpid(command, &status, 0) < 0) {
      }
      _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  ~TerminalJob() {
    if (leader_ > 0 && !ended_) {
      kill(leader_, SIGKILL);
      waitpid(leader_, nullptr, 0);
    }
    close(master_);
  }
  TerminalJob(const TerminalJob&) = delete;
  TerminalJob& operator=(const TerminalJob&) = delete;

  // Reads what the terminal shows until `done` holds, for at most 30 s.
  bool ShowUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) {
        return false;
      }
      pollfd wait{master_, POLLIN, 0};
      if (poll(&wait, 1, 20) > 0) {
        char buffer[512];
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n > 0) {
          shown_.append(buffer, static_cast<std::size_t>(n));
        }
      }
    }
    return true;
  }
  bool Shows(const std::string& text) {
    return ShowUntil([&] { return shown_.find(text) != std::string::npos; });
  }
  const std::string& Shown() const { return shown_; }

  // Whether the terminal echoes what is typed (the settings are the
  // terminal's, seen from either side).
  bool Echoes() const {
    termios now{};
    return tcgetattr(master_, &now) == 0 && (now.c_lflag & ECHO) != 0;
  }
  bool EchoBecomes(bool on) {
    return ShowUntil([&] { return Echoes() == on; });
  }
  // The terminal's foreground group: the command.
  pid_t Command() const { return tcgetpgrp(master_); }
  // Whether the command is stopped (its state in /proc is "T").
  bool CommandStopped(pid_t command) const {
    std::ifstream stat("/proc/" + std::to_string(command) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'T';
  }

  void Type(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  // Waits for the leader; its exit code.
  int End() {
    ShowUntil([&] {
      int status = 0;
      if (waitpid(leader_, &status, WNOHANG) == leader_) {
        ended_ = true;
        code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return true;
      }
      return false;
    });
    // What the terminal still holds.
    ShowUntil([] { return true; });
    for (int i = 0; i < 10; ++i) {
      char buffer[512];
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) {
        break;
      }
      shown_.append(buffer, static_cast<std::size_t>(n));
    }
    return code_;
  }

 private:
  int master_ = -1;
  pid_t leader_ = -1;
  bool ended_ = false;
  int code_ = -1;
  std::string shown_;
};

class TerminalPromptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(work_ / "a.txt", "alpha\n");
    const testing_support::ProcessResult sealed = testing_support::RunLomre(
        {"-encrypt", "-password=Hemmelig-7", "-files=" + (work_ / "a.txt"),
         "-to_file=" + (work_ / "c.orvlomre")});
    ASSERT_EQ(sealed.exitCode, 0) << sealed.out << sealed.err;
  }
  std::vector<std::string> Check() const {
    return {BuiltProgram("lomre"), "-test", "-password_from=tty", "-file=c.orvlomre"};
  }

  TempDir work_;
};

TEST_F(TerminalPromptTest, StoppedPromptGivesEchoBackAndTakesItOnContinuing) {
  TerminalJob job(Check(), work_.path());
  ASSERT_TRUE(job.Shows("Password: ")) << job.Shown();
  EXPECT_TRUE(job.EchoBecomes(false));
  const pid_t command = job.Command();
  ASSERT_GT(command, 0);

  // Ctrl+Z, as the terminal sends it to the foreground group.
  ASSERT_EQ(kill(-command, SIGTSTP), 0);
  EXPECT_TRUE(job.ShowUntil([&] { return job.CommandStopped(command); }));
  EXPECT_TRUE(job.EchoBecomes(true)) << "echo stays off while the program is stopped";

  // fg: the shell continues it.
  ASSERT_EQ(kill(-command, SIGCONT), 0);
  EXPECT_TRUE(job.EchoBecomes(false)) << "echo stays on after the program continued";
  EXPECT_FALSE(job.CommandStopped(command));

  const std::size_t before = job.Shown().size();
  job.Type("Hemmelig-7\r");
  EXPECT_EQ(job.End(), 0) << job.Shown();
  EXPECT_EQ(job.Shown().find("Hemmelig"), std::string::npos)
      << "the password was echoed: " << job.Shown().substr(before);
  EXPECT_TRUE(job.Echoes());
}

TEST_F(TerminalPromptTest, CtrlCEndsTheRunWithoutAMessage) {
  TerminalJob job(Check(), work_.path());
  ASSERT_TRUE(job.Shows("Password: ")) << job.Shown();
  EXPECT_TRUE(job.EchoBecomes(false));
  job.Type("Hemm");
  job.Type("\x03");  // Ctrl+C
  EXPECT_EQ(job.End(), 128 + SIGINT) << job.Shown();
  // Only the prompt and the line end after it; no reason, no usage.
  const std::string after = job.Shown().substr(job.Shown().find("Password: ") + 10);
  EXPECT_EQ(after.find("Cannot"), std::string::npos) << after;
  EXPECT_EQ(after.find("lomre"), std::string::npos) << after;
  EXPECT_EQ(after.find("Hemm"), std::string::npos) << after;
  EXPECT_TRUE(job.Echoes()) << "the terminal was left without echo";
}

}  // namespace
