// The field a drop on the window fills.
#include "jobs/window_drops.h"

#include <cstring>

#include "jobs/container.h"
#include "platform/ascii_case.h"
#include "platform/file_system.h"

namespace jobs {

// Chooses the field for a dropped path by asking the disk first, folder before file, and only then
// looking at the name's ending.
bool IsContainerName(const std::string& path) {
  const std::size_t length = std::strlen(kContainerExtension);
  // The size test must come first: for a shorter path the subtraction would wrap and substr would
  // throw.
  return path.size() >= length &&
         platform::LowerAscii(std::string_view(path).substr(path.size() - length)) ==
             platform::LowerAscii(std::string_view(kContainerExtension));
}

DropField FieldForDrop(const std::vector<std::string>& localPaths, bool onlyLocal,
                       DropGroup group) {
  // An empty list stops here too, so front() has an element.
  if (!onlyLocal || localPaths.size() != 1) {
    return DropField::None;
  }
  const std::string& path = localPaths.front();
  // A folder named like a container still counts as a folder.
  if (platform::DirectoryExists(path)) {
    switch (group) {
      case DropGroup::Decrypt:
        return DropField::DecryptToFolder;
      case DropGroup::Encrypt:
        return DropField::EncryptToFolder;
      case DropGroup::None:
        break;
    }
    return DropField::None;
  }
  if (!platform::FileExists(path)) {
    return DropField::None;
  }
  return IsContainerName(path) ? DropField::EncryptedFile : DropField::FileToEncrypt;
}

}  // namespace jobs
