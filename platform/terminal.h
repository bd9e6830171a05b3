// Whether an output stream is a terminal, and how wide that terminal is, for
// output meant only for a person watching (a progress line).
#pragma once

#include <cstdio>

namespace platform {

// True when `stream` writes to a terminal.
bool IsTerminal(std::FILE* stream);

// The terminal's width in columns; 0 when `stream` is no terminal or the
// terminal does not say.
unsigned TerminalColumns(std::FILE* stream);

}  // namespace platform
