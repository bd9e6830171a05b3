// The pickers' start folders.
#include "window/picker_start.h"

#include <utility>

#include "platform/file_system.h"

namespace window {

std::string FilePickerStart(const std::string& fieldText) {
  std::string folder = platform::WithoutTrailingSeparator(platform::FolderPart(fieldText));
  // The text may be half typed or name a folder since removed, so it is checked before use.
  if (folder.empty() || !platform::DirectoryExists(folder)) {
    return platform::CurrentFolder();
  }
  return folder;
}

std::string FolderPickerStart(const std::string& fieldText) {
  std::string folder = platform::WithoutTrailingSeparator(fieldText);
  if (!platform::DirectoryExists(folder)) {
    // The fall-back is chosen before the separator is added, so both starts end the same way.
    folder = platform::CurrentFolder();
  }
  return platform::WithTrailingSeparator(std::move(folder));
}

}  // namespace window
