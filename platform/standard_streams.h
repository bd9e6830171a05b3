// The process's standard descriptors 0, 1 and 2: made to exist before
// anything else is opened, so that no file, pipe or socket of the program
// itself takes one of their numbers and is then read or written as a
// standard stream.
#pragma once

namespace platform {

// Opens /dev/null (on Windows NUL, which also becomes the standard handle) on
// each of descriptors 0, 1 and 2 that is closed. Call it
// first thing in main(), before anything opens a descriptor. False when a
// closed one could not be filled.
bool FillClosedStandardDescriptors();

// True when descriptor `fd` (0, 1 or 2) was closed when the program started
// and now stands on /dev/null (NUL).
bool StandardDescriptorWasClosed(int fd);

// Makes what the program writes to standard output and standard error
// reach them byte for byte: its messages end in CR LF already, where the C
// runtime's text mode on Windows would make that CR CR LF. Elsewhere there
// is nothing to do.
void KeepStandardStreamBytes();

}  // namespace platform
