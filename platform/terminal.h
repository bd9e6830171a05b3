// Whether an output stream is a terminal, and how wide that terminal is, for
// output meant only for a person watching (a progress line).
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

}  // namespace platform
