// Reads a secret from a file, a descriptor or the terminal.
#include "platform/secret_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "platform/first_line.h"
#include "platform/standard_streams.h"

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

extern "C" void RememberSignal(int signal) { pendingSignal = signal; }

// The signals that end a process by default and may come while the user
// types; each is caught just long enough to turn echo back on.
constexpr std::array<int, 4> kEndingSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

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
  // A standard descriptor that was closed now reads /dev/null; it is still
  // the closed descriptor the caller gave, not an empty source.
  if (StandardDescriptorWasClosed(fd)) {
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

  pendingSignal = 0;
  std::array<struct sigaction, kEndingSignals.size()> previous{};
  struct sigaction catcher {};
  catcher.sa_handler = RememberSignal;
  sigemptyset(&catcher.sa_mask);
  catcher.sa_flags = 0;  // no SA_RESTART: the read returns when a signal comes
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
    ::sigaction(kEndingSignals[i], &catcher, &previous[i]);
  }

  termios quiet = saved;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK);
  quiet.c_lflag |= ICANON;
  // Echo goes off before the prompt shows, so nothing typed after it is
  // echoed; TCSANOW, not TCSAFLUSH, since what was typed ahead is the answer.
  SecretLine result;
  if (::tcsetattr(terminal.get(), TCSANOW, &quiet) != 0) {
    result = Failure("no terminal");
  } else {
    if (::write(terminal.get(), prompt.data(), prompt.size()) < 0) {
      result = FailureFromErrno();
    } else {
      result = ReadFirstLineOfDescriptor(terminal.get());
      // The user's Enter was not echoed; end the prompt's line for them.
      (void)!::write(terminal.get(), "\n", 1);
    }
    ::tcsetattr(terminal.get(), TCSANOW, &saved);
  }

  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
    ::sigaction(kEndingSignals[i], &previous[i], nullptr);
  }
  if (pendingSignal != 0) {
    ::raise(pendingSignal);
  }
  return result;
}

}  // namespace platform
