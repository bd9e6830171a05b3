// Reads a secret from a file, a descriptor or the terminal.
#include "platform/secret_input.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "platform/posix/ending_signals.h"
#include "platform/secret_input_internal.h"
#include "platform/standard_streams.h"
#include "platform/starting_descriptors.h"

namespace platform {

namespace {

SecretLine Failure(std::string reason) { return SecretLineFailure(std::move(reason)); }

SecretLine FailureFromErrno() { return Failure(std::strerror(errno)); }

// Closes a descriptor on every way out.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Set by the handlers that AskOnTerminal installs while echo is off.
volatile std::sig_atomic_t pendingSignal = 0;

// What the handlers need while a prompt waits: the terminal, its settings
// before the prompt and with echo off, and the pipe that wakes the reader.
int promptTerminal = -1;
termios promptSaved{};
termios promptQuiet{};
int promptWake = -1;

extern "C" void RememberSignal(int signal) {
  const int savedErrno = errno;
  pendingSignal = signal;
  // The reader waits on this pipe as well as on the terminal: a signal that
  // comes just before it starts to wait, or on another thread, still wakes it.
  [[maybe_unused]] const ssize_t written = ::write(promptWake, "", 1);
  errno = savedErrno;
}

// The signals that stop it (Ctrl+Z, and a read or a change of the terminal
// from the background): the terminal gets echo back while the process is
// stopped and loses it again when it continues.
constexpr std::array<int, 3> kStopSignals = {SIGTSTP, SIGTTIN, SIGTTOU};

struct sigaction stopCatcher {};

extern "C" void StopWithEchoOn(int signal) {
  const int savedErrno = errno;
  ::tcsetattr(promptTerminal, TCSANOW, &promptSaved);
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  ::sigaction(signal, &byDefault, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);  // the process stops here, and goes on after SIGCONT
  ::pthread_sigmask(SIG_BLOCK, &only, nullptr);
  ::sigaction(signal, &stopCatcher, nullptr);
  ::tcsetattr(promptTerminal, TCSANOW, &promptQuiet);
  errno = savedErrno;
}

// Also after a stop that could not be caught (SIGSTOP), when the shell may
// have put echo back.
extern "C" void QuietAgain(int /*signal*/) {
  const int savedErrno = errno;
  ::tcsetattr(promptTerminal, TCSANOW, &promptQuiet);
  errno = savedErrno;
}

// Installs `handler` for each of `signals`, keeping what was there in
// `previous` (as many).
template <typename Signals, typename Previous>
void Catch(const Signals& signals, const struct sigaction& handler, Previous& previous) {
  for (std::size_t i = 0; i < signals.size(); ++i) {
    ::sigaction(signals[i], &handler, &previous[i]);
  }
}

template <typename Signals, typename Previous>
void Restore(const Signals& signals, const Previous& previous) {
  for (std::size_t i = 0; i < signals.size(); ++i) {
    ::sigaction(signals[i], &previous[i], nullptr);
  }
}

// Hands a signal that came during the prompt on as it would have come.
// When a handler of the process takes it (the interrupt cleanup ends the
// process from its own thread), this waits for the end, so the failed read
// is never reported as if the user had typed something wrong.
void DeliverPending(int signal, const struct sigaction& previous) {
  ::raise(signal);
  const bool handled = (previous.sa_flags & SA_SIGINFO) != 0 ||
                       (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN);
  if (!handled) {
    return;
  }
  // Ten seconds at most: a handler that lets the process go on gets the
  // failed read after all.
  for (int i = 0; i < 100; ++i) {
    timespec tenth{0, 100L * 1000 * 1000};
    ::nanosleep(&tenth, nullptr);
  }
}

// The answer typed on `terminal`; a signal that RememberSignal took ends the
// wait at once.
SecretLine ReadAnswer(int terminal, int wake) {
  return ReadFirstLine([terminal, wake](char& byte, std::string& reason) {
    for (;;) {
      if (pendingSignal != 0) {
        reason = std::strerror(EINTR);
        return -1;
      }
      std::array<pollfd, 2> ready{pollfd{terminal, POLLIN, 0}, pollfd{wake, POLLIN, 0}};
      if (::poll(ready.data(), ready.size(), -1) < 0) {
        if (errno == EINTR) {
          continue;
        }
        reason = std::strerror(errno);
        return -1;
      }
      if (ready[1].revents != 0) {
        continue;  // a signal came: seen at the top
      }
      const ssize_t n = ::read(terminal, &byte, 1);
      if (n >= 0) {
        return static_cast<int>(n);
      }
      if (errno != EINTR) {
        reason = std::strerror(errno);
        return -1;
      }
    }
  });
}

// Reads `fd` one byte at a time; an interrupted read is tried again unless
// a signal that AskOnTerminal caught is waiting to be delivered.
ReadOneByte BytesOf(int fd) {
  return [fd](char& byte, std::string& reason) {
    for (;;) {
      const ssize_t n = ::read(fd, &byte, 1);
      if (n >= 0) {
        return static_cast<int>(n);
      }
      if (errno != EINTR || pendingSignal != 0) {
        reason = std::strerror(errno);
        return -1;
      }
    }
  };
}

// Clears O_NONBLOCK, so that reads of `fd` wait for their bytes.
bool ReadsWait(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags != -1 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != -1;
}

// The FIFO or pipe `fd` (opened without waiting) opened again, this time
// waiting as a reader does: for a named FIFO until a writer comes, for a
// pipe not at all. Through /proc it is the same FIFO, whatever its name
// leads to by now; without /proc, `fd` itself is made to wait on reads.
int ReopenToWait(int fd) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  int reopened = -1;
  do {
    reopened = ::open(self.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  } while (reopened < 0 && errno == EINTR);
  if (reopened >= 0) {
    return reopened;
  }
  return ReadsWait(fd) ? ::dup(fd) : -1;
}

}  // namespace

SecretLine ReadFirstLineOfDescriptor(int fd) {
  // A standard descriptor that was closed now reads /dev/null, and a number
  // that was free at start may have been taken by one of the program's own
  // (its signal pipe): either is still the closed descriptor the caller
  // gave, not a source to read.
  if (StandardDescriptorWasClosed(fd) || !WasOpenAtStart(fd)) {
    return Failure(std::strerror(EBADF));
  }
  return ReadFirstLine(BytesOf(fd));
}

SecretLine ReadFirstLineOfFile(const std::string& path) {
  // Opened without waiting, so that what the name leads to is looked at
  // before anything is read: a regular file, or a FIFO or pipe the user
  // named (a process substitution's /dev/fd/N), whose writer is then waited
  // for. A terminal or other device is refused, and never becomes the
  // controlling terminal.
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  struct stat info {};
  if (file.get() < 0 || ::fstat(file.get(), &info) != 0) {
    return FailureFromErrno();
  }
  if (S_ISDIR(info.st_mode)) {
    return Failure(std::strerror(EISDIR));
  }
  if (!S_ISREG(info.st_mode) && !S_ISFIFO(info.st_mode)) {
    return Failure("not a regular file or a pipe");
  }
  if (S_ISFIFO(info.st_mode)) {
    const Descriptor waiting(ReopenToWait(file.get()));
    if (waiting.get() < 0) {
      return FailureFromErrno();
    }
    return ReadFirstTextLine(BytesOf(waiting.get()));
  }
  if (!ReadsWait(file.get())) {
    return FailureFromErrno();
  }
  return ReadFirstTextLine(BytesOf(file.get()));
}

SecretLine AskOnTerminal(const std::string& prompt) {
  const Descriptor terminal(::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY));
  termios saved{};
  if (terminal.get() < 0 || ::tcgetattr(terminal.get(), &saved) != 0) {
    return Failure("no terminal");
  }
  termios quiet = saved;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK);
  quiet.c_lflag |= ICANON;

  std::array<int, 2> wake{-1, -1};
  if (::pipe2(wake.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
    return FailureFromErrno();
  }
  const Descriptor wakeRead(wake[0]);
  const Descriptor wakeWrite(wake[1]);

  // A signal that would end the process while the user types is caught
  // just long enough to turn echo back on; one that is ignored stays so.
  pendingSignal = 0;
  std::vector<int> ending;
  for (const int signalNumber : EndingSignals()) {
    if (!IsIgnored(signalNumber)) {
      ending.push_back(signalNumber);
    }
  }
  promptTerminal = terminal.get();
  promptSaved = saved;
  promptQuiet = quiet;
  promptWake = wakeWrite.get();
  std::vector<struct sigaction> previous(ending.size());
  struct sigaction catcher {};
  catcher.sa_handler = RememberSignal;
  sigemptyset(&catcher.sa_mask);
  catcher.sa_flags = 0;  // no SA_RESTART: the read returns when a signal comes
  Catch(ending, catcher, previous);
  std::array<struct sigaction, kStopSignals.size()> previousStop{};
  stopCatcher = {};
  stopCatcher.sa_handler = StopWithEchoOn;
  sigemptyset(&stopCatcher.sa_mask);
  stopCatcher.sa_flags = SA_RESTART;
  Catch(kStopSignals, stopCatcher, previousStop);
  std::array<struct sigaction, 1> previousContinue{};
  struct sigaction continueCatcher {};
  continueCatcher.sa_handler = QuietAgain;
  sigemptyset(&continueCatcher.sa_mask);
  continueCatcher.sa_flags = SA_RESTART;
  Catch(std::array<int, 1>{SIGCONT}, continueCatcher, previousContinue);

  // Echo goes off before the prompt shows, so nothing typed after it is
  // echoed; TCSANOW, not TCSAFLUSH, since what was typed ahead is the answer.
  SecretLine result;
  if (::tcsetattr(terminal.get(), TCSANOW, &quiet) != 0) {
    result = Failure("no terminal");
  } else {
    if (::write(terminal.get(), prompt.data(), prompt.size()) < 0) {
      result = FailureFromErrno();
    } else {
      result = ReadAnswer(terminal.get(), wakeRead.get());
      // The user's Enter was not echoed; end the prompt's line for them.
      (void)!::write(terminal.get(), "\n", 1);
    }
    ::tcsetattr(terminal.get(), TCSANOW, &saved);
  }

  Restore(std::array<int, 1>{SIGCONT}, previousContinue);
  Restore(kStopSignals, previousStop);
  Restore(ending, previous);
  promptTerminal = -1;
  promptWake = -1;
  if (const int signal = pendingSignal; signal != 0) {
    for (std::size_t i = 0; i < ending.size(); ++i) {
      if (ending[i] == signal) {
        DeliverPending(signal, previous[i]);
      }
    }
  }
  return result;
}

}  // namespace platform
