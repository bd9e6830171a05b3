// One look at a name on Windows: a handle opened for its attributes, and the
// name's own attributes only when that finds no file or folder.
#include "platform/file_look.h"

#include "platform/file_system.h"
#include "platform/win32/file_facts.h"

namespace platform {

FileLook LookAt(const std::string& path) {
  FileLook look;
  const auto facts = DescribePath(path);
  if (facts && facts->IsRegular()) {
    look.kind = FileLook::Kind::File;
    look.size = facts->size;
    look.id = facts->id;
  } else if (facts && facts->disk && facts->IsFolder()) {
    look.kind = FileLook::Kind::Folder;
  } else if (PathExists(path)) {
    look.kind = FileLook::Kind::Other;
  }
  return look;
}

}  // namespace platform
