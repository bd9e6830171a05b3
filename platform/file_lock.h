// Probe for whether another process could be in the way of replacing a file.
#pragma once

#include <string>

namespace platform {

// True when `path` can be opened for reading and writing and no other
// process holds a lock on it (a non-blocking exclusive flock succeeds and no
// conflicting record lock exists; on Windows, it opens with share mode 0, so
// nobody else has it open at all). Whatever the probe takes is released
// before it returns; the file is neither read nor changed.
bool CanOpenExclusively(const std::string& path);

}  // namespace platform
