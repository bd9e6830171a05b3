// The tests' helpers that call POSIX: scratch folders, processes, limits and
// identities for a child, terminals, and the key for `openssl enc`.
#include <fcntl.h>
#include <grp.h>
#include <openssl/evp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "platform_skips.h"
#include "test_support.h"

// Runs code in child processes and collects how it ended. RunProcess connects a program to pipes
// and RunOnTerminal gives it a pseudo-terminal and answers its prompts; both use ExecChild in the
// child and WaitForChild in the parent. RunMeasuredInChild instead calls a function in a forked
// copy of the test process. LimitFileSize and BecomeNobody change the process that calls them, so
// they suit a body given to RunInChild, where the change ends with the child.
extern char** environ;

namespace testing_support {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string base = fs::temp_directory_path().string();
  std::string pattern = base + "/lomre-test-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  // mkdtemp replaces the X characters in place, so it needs a writable buffer that ends in a null.
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  path_ = buffer.data();
  // Probes that run as an unprivileged user must be able to enter it.
  chmod(path_.c_str(), 0755);
}

namespace {

// Reads both pipes as data comes, since a child blocked on one full pipe would never finish the
// other. It returns when both have reached their end, which takes every holder of a write end to
// close it, the child's own children included.
void DrainPipes(int outFd, int errFd, ProcessResult& result) {
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  int open = 2;
  char buffer[65536];
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // A hangup counts as well, because a closed pipe with nothing left may report only that; the
      // read then returns 0 and the pipe is closed.
      if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        // poll skips negative descriptors, so the other pipe can go on alone.
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

// Waits for `pid` and records how it ended.
void WaitForChild(pid_t pid, ProcessResult& result) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Just one of the two fields is set; the other keeps its initial value.
  if (WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
}

// In a forked child: the folder, environment and user of `options`, then
// `argv`. Never returns.
[[noreturn]] void ExecChild(const std::vector<std::string>& argv, const ProcessOptions& options) {
  if (!options.workingDir.empty() && chdir(options.workingDir.c_str()) != 0) {
    // Code 126 means the setup failed and 127 that the program could not be started. _exit leaves
    // out the exit handlers and buffered output copied from the test process.
    _exit(126);
  }
  for (const auto& assignment : options.extraEnv) {
    // putenv keeps the pointer it is given, so each string gets a copy that lives until the exec.
    putenv(strdup(assignment.c_str()));
  }
  if (options.uid) {
    // The groups go first: after setuid the process would no longer have the right to change them.
    // The user's number serves as the group's too.
    if (setgroups(0, nullptr) != 0 || setgid(*options.uid) != 0 || setuid(*options.uid) != 0) {
      _exit(126);
    }
  }
  std::vector<char*> args;
  for (const auto& a : argv) {
    args.push_back(const_cast<char*>(a.c_str()));
  }
  args.push_back(nullptr);
  execvp(args[0], args.data());
  _exit(127);
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
  int outPipe[2];
  int errPipe[2];
  int inPipe[2];
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0 || pipe(inPipe) != 0) {
    throw std::runtime_error("pipe failed");
  }
  pid_t pid = fork();
  if (pid < 0) {
    throw std::runtime_error("fork failed");
  }
  if (pid == 0) {
    dup2(inPipe[0], 0);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    // After dup2 the originals are surplus. A child that kept inPipe[1] would hold its own input
    // open and never read its end.
    for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) {
      close(fd);
    }
    ExecChild(argv, options);
  }
  // The parent must let go of the write ends too, or DrainPipes would wait forever for the end of
  // the output.
  close(inPipe[0]);
  close(outPipe[1]);
  close(errPipe[1]);
  if (options.started) {
    options.started(static_cast<int>(pid));
  }
  if (options.input) {
    // Inputs are small; larger ones would need to be written while draining.
    const std::string& in = *options.input;
    std::size_t done = 0;
    while (done < in.size()) {
      ssize_t n = write(inPipe[1], in.data() + done, in.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
  }
  // Closed even when there is no input, so a child that reads finds the end at once.
  close(inPipe[1]);
  ProcessResult result;
  // Draining comes before waiting: a child stuck on a full pipe would never exit.
  DrainPipes(outPipe[0], errPipe[0], result);
  WaitForChild(pid, result);
  return result;
}

ProcessResult RunShell(const std::string& command, const ProcessOptions& options) {
  return RunProcess({"/bin/sh", "-c", command}, options);
}

bool HaveProgram(const std::string& program) {
  return RunShell("command -v '" + program + "' >/dev/null 2>&1").exitCode == 0;
}

bool RunningAsRoot() { return geteuid() == 0; }

bool RunningUnderWine() { return false; }

bool RunningOnWindows() { return false; }

std::string BuiltProgram(const std::string& name) {
  return std::string(LOMRE_BIN_DIR) + "/" + name;
}

std::string ShortNameOf(const std::string&) { return {}; }

// Only the exit code and the memory peak come back. A failed EXPECT or a changed variable inside
// `body` stays in the child, so `body` has to report through its return value, of which the low 8
// bits survive: 256 arrives as 0.
ChildRun RunMeasuredInChild(const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid < 0) {
    throw std::runtime_error("fork failed");
  }
  if (pid == 0) {
    int code = 99;
    try {
      code = body();
    } catch (...) {
      // An exception must not unwind into the copied test runner, so it becomes code 98.
      code = 98;
    }
    _exit(code);
  }
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  // A signal shows as a negative code, -9 for SIGKILL. On Linux ru_maxrss is in KiB.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status), usage.ru_maxrss};
}

int RunInChild(const std::function<int()>& body) { return RunMeasuredInChild(body).code; }

bool BecomeNobody() {
  if (!RunningAsRoot()) {
    // Without root there are no rights to give up, so the process stays the user it is.
    return true;
  }
  return setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0;
}

int MakeFolder(const std::string& path, unsigned mode) {
  return ::mkdir(path.c_str(), static_cast<mode_t>(mode));
}

bool SetLastWriteTime(const std::string& path, std::int64_t unixSeconds) {
  timespec times[2];
  times[0].tv_sec = static_cast<time_t>(unixSeconds);
  times[0].tv_nsec = 0;
  // The first entry is the access time and the second the modification time; both get the same
  // second.
  times[1] = times[0];
  return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

bool LimitFileSize(std::uint64_t bytes) {
  // Left at its default, the signal would kill the process at the limit; ignored, the write fails
  // with EFBIG instead.
  signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
  return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

ProcessResult RunOnTerminal(const std::vector<std::string>& argv,
                            const std::vector<TerminalExchange>& dialogue,
                            const ProcessOptions& options) {
  int master = -1;
  // The terminal becomes the child's input, output and error output alike, so error text lands in
  // result.out and result.err stays empty.
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) {
    throw std::runtime_error("forkpty failed");
  }
  if (pid == 0) {
    ExecChild(argv, options);
  }
  ProcessResult result;
  std::size_t next = 0;
  std::size_t searchFrom = 0;
  for (;;) {
    if (next < dialogue.size()) {
      // Each prompt is sought only after the end of the one before, so one occurrence cannot serve
      // two exchanges. With "Name: " at 0, the next search starts at 6.
      const std::size_t at = result.out.find(dialogue[next].prompt, searchFrom);
      if (at != std::string::npos) {
        if (dialogue[next].columns > 0) {
          // The kernel tells the terminal's foreground processes by SIGWINCH.
          const winsize size{24, dialogue[next].columns, 0, 0};
          if (ioctl(master, TIOCSWINSZ, &size) != 0) {
            break;
          }
        } else {
          // The Enter key sends a carriage return, which the terminal by default turns into a line
          // feed for the program.
          const std::string typed = dialogue[next].answer + "\r";
          if (write(master, typed.data(), typed.size()) != static_cast<ssize_t>(typed.size())) {
            break;
          }
        }
        searchFrom = at + dialogue[next].prompt.size();
        ++next;
        // The next prompt may already be in the output, so it is looked for before waiting for
        // more.
        continue;
      }
    }
    pollfd wait{master, POLLIN, 0};
    // The limit is 30 seconds of silence, not of total running time, as each piece of output
    // starts it anew.
    const int ready = poll(&wait, 1, 30000);
    if (ready < 0 && errno == EINTR) {
      continue;
    }
    if (ready <= 0) {
      kill(pid, SIGKILL);
      break;
    }
    char buffer[4096];
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) {
      break;  // EIO once the child has closed its side
    }
    result.out.append(buffer, static_cast<std::size_t>(n));
  }
  close(master);
  WaitForChild(pid, result);
  return result;
}

std::string Sha256Hex(const std::string& bytes) {
  static const char* const digits = "0123456789abcdef";
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  std::string text;
  for (unsigned int i = 0; i < length; ++i) {
    text.push_back(digits[digest[i] >> 4]);
    text.push_back(digits[digest[i] & 15]);
  }
  return text;
}

}  // namespace testing_support
