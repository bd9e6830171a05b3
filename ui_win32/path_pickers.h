// The main window's file and folder choosers: the system's own dialogs
// (IFileOpenDialog) in the program, scripted answers in tests.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "window/path_pickers.h"

namespace ui_win32 {

using window::IPathPickers;

// "Orv kryptert |*.orvlomre" as the dialog's name and pattern.
struct FileFilter {
  std::wstring name;
  std::wstring pattern;
};
FileFilter SplitFilterPair(const std::string& filterPair);

class ShellPathPickers : public IPathPickers {
 public:
  // The dialogs are modal to `owner`. COM must be initialised on the
  // calling thread as a single-threaded apartment.
  explicit ShellPathPickers(HWND owner) : owner_(owner) {}

  std::optional<std::string> ChooseFile(const std::string& title, const std::string& filterPair,
                                        const std::string& startFolder) override;
  // The folder dialog has the system's "New folder" button.
  std::optional<std::string> ChooseFolder(const std::string& title,
                                          const std::string& selectedFolder) override;

 private:
  HWND owner_;
};

}  // namespace ui_win32
