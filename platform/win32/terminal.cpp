// Console queries on a stream's descriptor.
#include "platform/terminal.h"

#include <io.h>
#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/win32/wide_text.h"

namespace platform {

namespace {

// The console handle behind `stream`; null when it writes elsewhere. The C
// runtime calls every character device a terminal (NUL included); only a
// handle that has a console mode is one.
HANDLE ConsoleOf(std::FILE* stream) {
  const int fd = stream != nullptr ? ::_fileno(stream) : -1;
  if (fd < 0 || ::_isatty(fd) == 0) {
    return nullptr;
  }
  const intptr_t native = ::_get_osfhandle(fd);
  if (native == -1 || native == -2) {
    return nullptr;
  }
  auto* const handle = reinterpret_cast<HANDLE>(native);  // NOLINT(performance-no-int-to-ptr)
  DWORD mode = 0;
  return ::GetConsoleMode(handle, &mode) != FALSE ? handle : nullptr;
}

}  // namespace

bool IsTerminal(std::FILE* stream) { return ConsoleOf(stream) != nullptr; }

bool WriteText(std::FILE* stream, std::string_view text) {
  HANDLE console = ConsoleOf(stream);
  if (console == nullptr) {
    // Scripts read these bytes: UTF-8, as on every other system.
    const bool whole = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    return std::fflush(stream) == 0 && whole && std::ferror(stream) == 0;
  }
  // What the stream still holds goes first, in its order.
  std::fflush(stream);
  const std::wstring wide = Widen(text);
  // A console takes a bounded amount of text per call.
  constexpr std::size_t kMostPerCall = 8192;
  for (std::size_t at = 0; at < wide.size();) {
    const auto count = static_cast<DWORD>(std::min(kMostPerCall, wide.size() - at));
    DWORD written = 0;
    if (::WriteConsoleW(console, wide.data() + at, count, &written, nullptr) == FALSE ||
        written == 0) {
      return false;
    }
    at += written;
  }
  return true;
}

unsigned TerminalColumns(std::FILE* stream) {
  HANDLE console = ConsoleOf(stream);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (console == nullptr || ::GetConsoleScreenBufferInfo(console, &info) == FALSE) {
    return 0;
  }
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  return columns > 0 ? static_cast<unsigned>(columns) : 0;
}

}  // namespace platform
