// Whether an output stream is a terminal, and how wide that terminal is, for
// output meant only for a person watching (a progress line); the width is
// followed as the person resizes the terminal.
#pragma once

#include <cstdio>
#include <string_view>

namespace platform {

// True when `stream` writes to a terminal.
bool IsTerminal(std::FILE* stream);

// Writes the UTF-8 `text` to `stream` and flushes it. A Windows console
// takes it as its own UTF-16 text, so every character shows as it is in
// whatever code page the console has; anywhere else (a file, a pipe, a
// POSIX terminal) the bytes go out as they are. False when not all of it
// could be written.
bool WriteText(std::FILE* stream, std::string_view text);

// The terminal's width in columns; 0 when `stream` is no terminal or the
// terminal does not say.
unsigned TerminalColumns(std::FILE* stream);

// The width of the terminal behind a stream, kept up to date while this
// object lives: read when it is made, and read again by Columns() only
// after the terminal was resized (SIGWINCH, whose handler just sets a flag;
// the previous handling comes back when the object goes away). Windows
// sends no such signal: there Columns() asks the console each time. One at
// a time; Columns() is for one thread at a time.
class TerminalWidth {
 public:
  explicit TerminalWidth(std::FILE* stream);
  ~TerminalWidth();
  TerminalWidth(const TerminalWidth&) = delete;
  TerminalWidth& operator=(const TerminalWidth&) = delete;

  // As TerminalColumns(): 0 when the width is not known.
  unsigned Columns();

 private:
  std::FILE* stream_;
  unsigned columns_ = 0;
};

}  // namespace platform
