// The main window's file and folder choosers.
#include "ui/path_pickers.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QScreen>
#include <utility>

#include "ui/screen_fit.h"

namespace ui {

namespace {

// Qt's file list writes sizes in the system's language; this one writes them
// in the window's (QLocale's default), as every other figure of the window.
class WindowLanguageSizes : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;

  // Only the display text of column 1, the size, is replaced, and only for files. Folders, other
  // roles and a source that is not a QFileSystemModel get the base class's answer.
  QVariant data(const QModelIndex& index, int role) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (files != nullptr && role == Qt::DisplayRole && index.column() == 1) {
      // The index belongs to this proxy, while isDir and size need one of the file model's own.
      const QModelIndex file = mapToSource(index);
      if (!files->isDir(file)) {
        return QLocale().formattedDataSize(files->size(file));
      }
    }
    return QIdentityProxyModel::data(index, role);
  }
};

// The dialog owns the proxy and deletes it. A dialog that already has a proxy keeps it, so
// repeated set-up does not stack models.
void UseWindowLanguageSizes(QFileDialog& dialog) {
  if (dialog.proxyModel() == nullptr) {
    dialog.setProxyModel(new WindowLanguageSizes(&dialog));
  }
}

}  // namespace

// Splits at the first bar only; text without a bar comes back unchanged. The space before the
// parenthesis is whatever stood before the bar, so "Alle filer |*.*" becomes "Alle filer (*)".
QString QtNameFilter(const std::string& filterPair) {
  QString pair = QString::fromStdString(filterPair);
  const qsizetype bar = pair.indexOf(QLatin1Char('|'));
  if (bar < 0) {
    return pair;
  }
  QString pattern = pair.mid(bar + 1);
  if (pattern == QStringLiteral("*.*")) {
    pattern = QStringLiteral("*");
  }
  return pair.left(bar) + QStringLiteral("(") + pattern + QStringLiteral(")");
}

void SetUpFolderDialog(QFileDialog& dialog) {
  dialog.setObjectName(QStringLiteral("selectfolder"));
  // Takes effect only in the Directory file mode set below.
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  dialog.setOption(QFileDialog::ReadOnly, false);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  UseWindowLanguageSizes(dialog);
}

// Takes ownership of neither pointer. Both must outlive this object, and ChooseFolder uses
// folderDialog_ without a null check.
QtPathPickers::QtPathPickers(QWidget* owner, QFileDialog* folderDialog)
    : owner_(owner), folderDialog_(folderDialog) {}

// Makes a fresh dialog for each call, so no size or selection carries over. Cancelling gives
// nullopt.
std::optional<std::string> QtPathPickers::ChooseFile(const std::string& title,
                                                     const std::string& filterPair,
                                                     const std::string& startFolder) {
  QFileDialog dialog(owner_, QString::fromStdString(title), QString::fromStdString(startFolder),
                     QtNameFilter(filterPair));
  dialog.setObjectName(QStringLiteral("openFileDialog"));
  dialog.setFileMode(QFileDialog::ExistingFile);
  UseWindowLanguageSizes(dialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  FitOnScreen(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return std::nullopt;
  }
  // The list is a temporary that lasts until the end of this statement; the conversion copies the
  // path out before it goes.
  return dialog.selectedFiles().constFirst().toStdString();
}

std::optional<std::string> QtPathPickers::ChooseFolder(const std::string& title,
                                                       const std::string& selectedFolder) {
  QFileDialog& dialog = *folderDialog_;
  dialog.setWindowTitle(QString::fromStdString(title));
  // The reused dialog would otherwise open where the last choice left it.
  dialog.setDirectory(QString::fromStdString(selectedFolder));
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    // Centres again on each call, since the dialog may have been moved or resized the time before.
    // This must precede FitOnScreen, which chooses the screen by the window's centre.
    dialog.move(area.center() - QPoint(dialog.width() / 2, dialog.height() / 2));
  }
  FitOnScreen(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return std::nullopt;
  }
  return dialog.selectedFiles().constFirst().toStdString();
}

}  // namespace ui
