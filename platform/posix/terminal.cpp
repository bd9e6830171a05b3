// Terminal queries on a stream's descriptor.
#include "platform/terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {

bool IsTerminal(std::FILE* stream) {
  const int fd = stream != nullptr ? ::fileno(stream) : -1;
  return fd >= 0 && ::isatty(fd) == 1;
}

// Buffered text can still fail on its way out, so the flush runs even after a short write; an
// error flag left by earlier output also makes this false.
bool WriteText(std::FILE* stream, std::string_view text) {
  const bool whole = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  return std::fflush(stream) == 0 && whole && std::ferror(stream) == 0;
}

unsigned TerminalColumns(std::FILE* stream) {
  if (!IsTerminal(stream)) {
    return 0;
  }
  winsize size{};
  // A failed size query gives 0, like a stream without a terminal.
  if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) != 0) {
    return 0;
  }
  return size.ws_col;
}

}  // namespace platform
