// The file and folder choosers a window face offers its person: the system's
// own dialogs in the program, scripted answers in tests.
#pragma once

#include <optional>
#include <string>

namespace window {

class IPathPickers {
 public:
  virtual ~IPathPickers() = default;
  // One existing file, starting in `startFolder`; `filterPair` is a display
  // text and a pattern joined by "|". Empty on Cancel.
  virtual std::optional<std::string> ChooseFile(const std::string& title,
                                                const std::string& filterPair,
                                                const std::string& startFolder) = 0;
  // A folder, with `selectedFolder` (ending in the system's separator)
  // preselected. Empty on Cancel.
  virtual std::optional<std::string> ChooseFolder(const std::string& title,
                                                  const std::string& selectedFolder) = 0;
};

}  // namespace window
