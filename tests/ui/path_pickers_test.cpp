// The real file and folder dialogs behind the pickers, answered by queued
// calls on the offscreen platform.
#include "ui/path_pickers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <functional>

#include "platform/file_system.h"
#include "test_support.h"
#include "window/picker_start.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteFile;

// Where the pickers open for what a field holds: the file pickers in the
// folder part, the folder pickers in the folder itself with one "/" at its
// end; the current folder whenever that folder is not there.
TEST(PickerStartTest, FileAndFolderPickersOpenWhereTheFieldPoints) {
  TempDir dir;
  ASSERT_EQ(mkdir((dir / "Ut").c_str(), 0755), 0);
  WriteFile(dir / "en fil", "");
  // The fallback folder depends on where the test is started, so it is asked for and not written
  // out.
  const std::string here = platform::CurrentFolder();
  struct Case {
    std::string field;
    std::string file;
    std::string folder;
  };
  // The file picker cuts the field at its last "/": "Ut/rapport.pdf" and "Ut/" both open in Ut,
  // while "Ut" alone counts as a file name and opens in the folder above. The folder picker takes
  // the whole field, so "en fil", which exists but is a file, falls back to the current folder.
  // "gone" still opens the file picker in `dir`, which exists. The root stays "/" and does not
  // become "//".
  const Case cases[] = {
      {"", here, here + "/"},
      {dir / "Ut/rapport.pdf", dir / "Ut", here + "/"},
      {dir / "Ut", dir.path(), dir / "Ut/"},
      {dir / "Ut/", dir / "Ut", dir / "Ut/"},
      {dir / "gone/rapport.pdf", here, here + "/"},
      {dir / "gone", dir.path(), here + "/"},
      {dir / "en fil", dir.path(), here + "/"},
      {"rapport.pdf", here, here + "/"},
      {"/rapport.pdf", "/", here + "/"},
      {"/", "/", "/"},
  };
  for (const auto& c : cases) {
    // The quotes make an empty field visible in the failure message.
    EXPECT_EQ(window::FilePickerStart(c.field), c.file) << "'" << c.field << "'";
    EXPECT_EQ(window::FolderPickerStart(c.field), c.folder) << "'" << c.field << "'";
  }
}

TEST(QtNameFilterTest, PairBecomesAQtFilter) {
  // What follows the bar goes into parentheses and the label is kept as written, with its space
  // or, as in "Tekst", without one. "*.*" turns into "*", because Qt would take the dot literally
  // and leave out files with no dot in their names.
  EXPECT_EQ(ui::QtNameFilter("Orv kryptert |*.orvlomre"), "Orv kryptert (*.orvlomre)");
  EXPECT_EQ(ui::QtNameFilter("Alle filer |*.*"), "Alle filer (*)");
  EXPECT_EQ(ui::QtNameFilter("Tekst|*.txt"), "Tekst(*.txt)");
}

// Queue this before the picker call, which blocks until the action accepts or rejects the dialog.
void WhenFileDialogShows(const std::function<void(QFileDialog&)>& action) {
  QTimer::singleShot(0, [action] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    action(*dialog);
  });
}

TEST(QtPathPickersTest, FileDialogStartsWhereToldAndGivesTheChosenFile) {
  TempDir dir;
  WriteFile(dir / "a.orvlomre", "x");
  QWidget owner;
  QFileDialog folders(&owner);
  ui::SetUpFolderDialog(folders);
  ui::QtPathPickers pickers(&owner, &folders);

  QString title;
  QString directory;
  QStringList filters;
  // Starts as a value other than the one expected, so the check on it passes only if the queued
  // action ran.
  QFileDialog::FileMode mode = QFileDialog::AnyFile;
  WhenFileDialogShows([&](QFileDialog& d) {
    title = d.windowTitle();
    directory = d.directory().absolutePath();
    filters = d.nameFilters();
    mode = d.fileMode();
    d.selectFile(QString::fromStdString(dir / "a.orvlomre"));
    // QFileDialog makes accept() protected while QDialog has it public. The call is virtual, so
    // the file dialog's own version still runs.
    static_cast<QDialog&>(d).accept();
  });
  const auto chosen = pickers.ChooseFile("Velg fil", "Orv kryptert |*.orvlomre", dir.path());
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(*chosen, dir / "a.orvlomre");
  EXPECT_EQ(title, "Velg fil");
  EXPECT_EQ(directory.toStdString(), dir.path());
  // The bar-separated pair reaches the dialog in the form that QtNameFilter gives it.
  EXPECT_EQ(filters, QStringList{"Orv kryptert (*.orvlomre)"});
  EXPECT_EQ(mode, QFileDialog::ExistingFile);

  WhenFileDialogShows([](QFileDialog& d) { d.reject(); });
  // A cancelled dialog gives no value at all, not an empty path.
  EXPECT_FALSE(pickers.ChooseFile("Velg fil", "Alle filer |*.*", dir.path()).has_value());
}

TEST(QtPathPickersTest, FolderDialogCanMakeAndDeleteFoldersAndIsReused) {
  TempDir dir;
  ASSERT_EQ(mkdir((dir / "ut").c_str(), 0755), 0);
  QWidget owner;
  QFileDialog folders(&owner);
  ui::SetUpFolderDialog(folders);
  EXPECT_EQ(folders.objectName(), "selectfolder");
  // The desktop's own dialog where it offers one; Qt's own, not read-only,
  // elsewhere (as here): it offers "New Folder" and "Delete".
  EXPECT_FALSE(folders.testOption(QFileDialog::DontUseNativeDialog));
  EXPECT_FALSE(folders.testOption(QFileDialog::ReadOnly));
  EXPECT_TRUE(folders.testOption(QFileDialog::ShowDirsOnly));
  EXPECT_EQ(folders.fileMode(), QFileDialog::Directory);
  // Folders whose names start with a dot are not listed.
  EXPECT_FALSE(folders.filter() & QDir::Hidden);

  ui::QtPathPickers pickers(&owner, &folders);
  // Kept so that its address can be compared with `folders` below, which proves that the picker
  // shows the dialog it was given and does not make a new one.
  QFileDialog* shown = nullptr;
  QString directory;
  WhenFileDialogShows([&](QFileDialog& d) {
    shown = &d;
    directory = d.directory().absolutePath();
    // Nothing is selected first, so accepting chooses the folder the dialog opened in.
    static_cast<QDialog&>(d).accept();
  });
  const auto chosen = pickers.ChooseFolder("Velg mappe for kryptert fil", dir / "ut/");
  EXPECT_EQ(shown, &folders);
  // Can be read after the call because the test owns this dialog.
  EXPECT_EQ(folders.windowTitle(), "Velg mappe for kryptert fil");
  EXPECT_EQ(directory.toStdString(), dir / "ut");
  ASSERT_TRUE(chosen.has_value());
  // The start path ended in "/", but the chosen path comes back without it.
  EXPECT_EQ(*chosen, dir / "ut");

  WhenFileDialogShows([](QFileDialog& d) { d.reject(); });
  EXPECT_FALSE(pickers.ChooseFolder("x", dir.path() + "/").has_value());
}

}  // namespace
