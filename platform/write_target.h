// What a path names when a program is about to replace it with a new file:
// links are followed to the file they name, so the file is replaced and the
// link stays; but only where the kernel itself would follow them.
#pragma once

#include <string>

namespace platform {

struct WriteTarget {
  enum class Kind {
    New,          // nothing there yet (a link may point at the name)
    Regular,      // an ordinary file its owner may write
    ReadOnly,     // an ordinary file with the owner-write bit clear (on
                  // Windows: the read-only attribute)
    Folder,       // a folder
    Special,      // a device, FIFO or socket; on Windows a device name
                  // (NUL, CON, COM1, ...) or anything that is no disk file
    Unresolved,   // a chain of links that does not end (a loop), or one that
                  // changed while it was examined; on Windows also a link
                  // that leads nowhere
    LinkRefused,  // a link the kernel refuses to follow for this process
                  // (fs.protected_symlinks: someone else's link in a sticky,
                  // world-writable folder)
    OthersFile,   // a file of another user that this process may not take
                  // over (OpenFolder::MayReplace); never on Windows
  };
  std::string path;  // the name to replace: the end of any chain of links
  Kind kind = Kind::New;
};

// Follows the links at `path` (each relative link from the folder of the
// link itself) and says what their end is. Whether a link may be followed
// at all is the kernel's answer for this process (on Windows: where
// CreateFileW follows it). Read-only is judged by the mode bits (on
// Windows the attribute), so the answer does not depend on who runs the
// program.
// Nothing at `path` is opened for reading or writing, so a FIFO or a device
// is never waited on.
WriteTarget ExamineWriteTarget(const std::string& path);

}  // namespace platform
