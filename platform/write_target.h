// What a path names when a program is about to replace it with a new file:
// links are followed to the file they name, so the file is replaced and the
// link stays.
#pragma once

#include <string>

namespace platform {

struct WriteTarget {
  enum class Kind {
    New,         // nothing there yet (a link may point at the name)
    Regular,     // an ordinary file its owner may write
    ReadOnly,    // an ordinary file with the owner-write bit clear
    Folder,      // a folder
    Special,     // a device, FIFO or socket
    Unresolved,  // a chain of links that does not end (a loop)
  };
  std::string path;  // the name to replace: the end of any chain of links
  Kind kind = Kind::New;
};

// Follows the links at `path` (each relative link from the folder of the
// link itself) and says what their end is. Read-only is judged by the mode
// bits, so the answer does not depend on who runs the program.
WriteTarget ExamineWriteTarget(const std::string& path);

}  // namespace platform
