// Reads a secret from a file, a C runtime descriptor or the console.
#include "platform/secret_input.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstring>

#include "platform/secret_input_internal.h"
#include "platform/standard_streams.h"
#include "platform/win32/file_facts.h"
#include "platform/win32/wide_text.h"

namespace platform {

namespace {

SecretLine FailureFromErrno() { return SecretLineFailure(std::strerror(errno)); }

// Closes a C runtime descriptor on every way out.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) {
      ::_close(fd_);
    }
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Closes a console handle on every way out.
class ConsoleHandle {
 public:
  explicit ConsoleHandle(const wchar_t* name)
      : handle_(::CreateFileW(name, GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                              nullptr)) {}
  ~ConsoleHandle() {
    if (handle_ != INVALID_HANDLE_VALUE) {
      ::CloseHandle(handle_);
    }
  }
  ConsoleHandle(const ConsoleHandle&) = delete;
  ConsoleHandle& operator=(const ConsoleHandle&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// The console input's mode while echo is off, for the control handler to
// put back when Ctrl+C, Ctrl+Break or closing the console ends the wait.
HANDLE quietInput = INVALID_HANDLE_VALUE;
DWORD savedInputMode = 0;

BOOL WINAPI RestoreEchoOnControl(DWORD /*event*/) {
  if (quietInput != INVALID_HANDLE_VALUE) {
    ::SetConsoleMode(quietInput, savedInputMode);
  }
  // Not handled: the next handler (the program's cleanup, or Windows' own
  // that ends the process) sees the event as it would have.
  return FALSE;
}

bool WriteToConsole(HANDLE output, const std::wstring& text) {
  DWORD written = 0;
  return text.empty() || ::WriteConsoleW(output, text.data(), static_cast<DWORD>(text.size()),
                                         &written, nullptr) != FALSE;
}

// One line from the console in line mode, up to its CR LF, as UTF-8 with a
// line feed at the end (none when the input ended first).
SecretLine ReadConsoleLine(HANDLE input) {
  std::wstring line;
  for (;;) {
    wchar_t unit = L'\0';
    DWORD read = 0;
    if (::ReadConsoleW(input, &unit, 1, &read, nullptr) == FALSE) {
      return SecretLineFailure("cannot read the console");
    }
    if (read == 0) {
      break;
    }
    if (unit == L'\n') {
      if (!line.empty() && line.back() == L'\r') {
        line.pop_back();
      }
      return SecretLine{Narrow(line) + "\n", {}};
    }
    line += unit;
    if (line.size() > kMaxSecretLineBytes) {
      return SecretLineFailure("the first line is longer than " +
                               std::to_string(kMaxSecretLineBytes) + " bytes");
    }
  }
  return SecretLine{Narrow(line), {}};
}

// Reads the C runtime descriptor `fd` one byte at a time.
ReadOneByte BytesOf(int fd) {
  return [fd](char& byte, std::string& reason) {
    const int n = ::_read(fd, &byte, 1);
    if (n < 0) {
      reason = std::strerror(errno);
      return -1;
    }
    return n;
  };
}

}  // namespace

SecretLine ReadFirstLineOfDescriptor(int fd) {
  // A standard descriptor that was closed now reads NUL; it is still the
  // closed descriptor the caller gave, not an empty source.
  if (StandardDescriptorWasClosed(fd)) {
    return SecretLineFailure(std::strerror(EBADF));
  }
  const intptr_t native = ::_get_osfhandle(fd);
  if (native == -1 || native == -2) {
    return SecretLineFailure(std::strerror(EBADF));
  }
  // The bytes as they are: text mode would drop a CR before a line feed and
  // end the text at a Ctrl+Z.
  if (::_setmode(fd, _O_BINARY) == -1) {
    return FailureFromErrno();
  }
  return ReadFirstLine(BytesOf(fd));
}

SecretLine ReadFirstLineOfFile(const std::string& path) {
  const Descriptor file(::_wopen(WidePath(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT));
  if (file.get() < 0) {
    return FailureFromErrno();
  }
  // A file on a disk, or a pipe the user named; the console (CON) or a
  // device (NUL, COM1) is refused.
  const DWORD type = ::GetFileType(ToHandle(::_get_osfhandle(file.get())));
  if (type != FILE_TYPE_DISK && type != FILE_TYPE_PIPE) {
    return SecretLineFailure("not a regular file or a pipe");
  }
  return ReadFirstTextLine(BytesOf(file.get()));
}

SecretLine AskOnTerminal(const std::string& prompt) {
  // The console itself, whatever the standard handles were given.
  const ConsoleHandle input(L"CONIN$");
  const ConsoleHandle output(L"CONOUT$");
  DWORD saved = 0;
  if (input.get() == INVALID_HANDLE_VALUE || output.get() == INVALID_HANDLE_VALUE ||
      ::GetConsoleMode(input.get(), &saved) == FALSE) {
    return SecretLineFailure("no terminal");
  }

  quietInput = input.get();
  savedInputMode = saved;
  ::SetConsoleCtrlHandler(RestoreEchoOnControl, TRUE);
  // Line mode, Ctrl+C as a signal, no echo. Echo goes off before the prompt
  // shows, so nothing typed after it is echoed.
  const DWORD quiet =
      (saved & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT;
  SecretLine result;
  if (::SetConsoleMode(input.get(), quiet) == FALSE) {
    result = SecretLineFailure("no terminal");
  } else {
    if (!WriteToConsole(output.get(), Widen(prompt))) {
      result = SecretLineFailure("cannot write to the console");
    } else {
      result = ReadConsoleLine(input.get());
      // The user's Enter was not echoed; end the prompt's line for them.
      WriteToConsole(output.get(), L"\r\n");
    }
    ::SetConsoleMode(input.get(), saved);
  }
  ::SetConsoleCtrlHandler(RestoreEchoOnControl, FALSE);
  quietInput = INVALID_HANDLE_VALUE;
  return result;
}

}  // namespace platform
