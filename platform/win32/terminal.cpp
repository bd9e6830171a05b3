// Console queries on a stream's descriptor.
#include "platform/terminal.h"

#include <io.h>
#include <windows.h>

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

unsigned TerminalColumns(std::FILE* stream) {
  HANDLE console = ConsoleOf(stream);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (console == nullptr || ::GetConsoleScreenBufferInfo(console, &info) == FALSE) {
    return 0;
  }
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  return columns > 0 ? static_cast<unsigned>(columns) : 0;
}

// The console can be resized at any moment and says so only to a program
// that reads its input events: the width is asked for at each drawing.
TerminalWidth::TerminalWidth(std::FILE* stream) : stream_(stream) {}

TerminalWidth::~TerminalWidth() {}  // nothing was taken that must be given back

unsigned TerminalWidth::Columns() {
  columns_ = TerminalColumns(stream_);
  return columns_;
}

}  // namespace platform
