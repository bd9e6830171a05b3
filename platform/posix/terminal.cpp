// Terminal queries on a stream's descriptor, and SIGWINCH.
#include "platform/terminal.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>

namespace platform {

namespace {

// Set by the handler, taken by Columns(): the terminal may have a new width.
std::atomic<bool> resized{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

// How SIGWINCH was handled before a TerminalWidth took it.
struct sigaction previousResize {};

extern "C" void NoteResize(int /*signal*/) { resized.store(true); }

}  // namespace

bool IsTerminal(std::FILE* stream) {
  const int fd = stream != nullptr ? ::fileno(stream) : -1;
  return fd >= 0 && ::isatty(fd) == 1;
}

bool WriteText(std::FILE* stream, std::string_view text) {
  const bool whole = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  return std::fflush(stream) == 0 && whole && std::ferror(stream) == 0;
}

unsigned TerminalColumns(std::FILE* stream) {
  if (!IsTerminal(stream)) {
    return 0;
  }
  winsize size{};
  if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) != 0) {
    return 0;
  }
  return size.ws_col;
}

TerminalWidth::TerminalWidth(std::FILE* stream) : stream_(stream) {
  // The handler first, then the width: a resize in between is read again.
  struct sigaction action {};
  action.sa_handler = NoteResize;
  action.sa_flags = SA_RESTART;  // the job's reads and writes go on as if nothing came
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGWINCH, &action, &previousResize);
  resized.store(false);
  columns_ = TerminalColumns(stream_);
}

TerminalWidth::~TerminalWidth() { ::sigaction(SIGWINCH, &previousResize, nullptr); }

unsigned TerminalWidth::Columns() {
  if (resized.exchange(false)) {
    columns_ = TerminalColumns(stream_);
  }
  return columns_;
}

}  // namespace platform
