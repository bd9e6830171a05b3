// The main window's file and folder choosers. The Qt one shows file dialogs;
// tests script the answers.
#pragma once

#include <QString>
#include <optional>
#include <string>

#include "window/path_pickers.h"

class QFileDialog;
class QWidget;

namespace ui {

using window::IPathPickers;

// "Orv kryptert |*.orvlomre" as a Qt name filter, "Orv kryptert (*.orvlomre)".
// "*.*" means every file, with or without a dot, so it becomes "*".
QString QtNameFilter(const std::string& filterPair);

// Prepares the reusable folder chooser: the desktop's own where its platform
// theme offers one, else Qt's (it can create and delete folders); folders
// only, hidden folders left out.
void SetUpFolderDialog(QFileDialog& dialog);

class QtPathPickers : public IPathPickers {
 public:
  // `owner` parents the file dialogs; `folderDialog` is reused by every
  // folder choice, so a size the user gives it lasts for the run.
  QtPathPickers(QWidget* owner, QFileDialog* folderDialog);

  std::optional<std::string> ChooseFile(const std::string& title, const std::string& filterPair,
                                        const std::string& startFolder) override;
  std::optional<std::string> ChooseFolder(const std::string& title,
                                          const std::string& selectedFolder) override;

 private:
  QWidget* owner_;
  QFileDialog* folderDialog_;
};

}  // namespace ui
