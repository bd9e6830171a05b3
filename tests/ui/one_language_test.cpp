// Every window, box and dialog the program opens speaks Norwegian: each
// text a person can see in it (titles, labels, buttons, headers, lists,
// tool tips, a field's menu) holds no English word.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest/QTest>
#include <functional>
#include <set>

#include "test_support.h"
#include "ui/hoved.h"
#include "ui/password_dlg.h"
#include "ui/path_pickers.h"
#include "ui/qt_prompts.h"
#include "ui_fakes.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteFile;

// Words of Qt's English texts that are no Norwegian words.
const std::set<QString> kEnglish = {
    "look",      "file",     "files",       "name",    "open",     "cancel",  "choose",
    "yes",       "no",       "confirm",     "unable",  "write",    "error",   "application",
    "directory", "folder",   "folders",     "back",    "forward",  "parent",  "create",
    "new",       "view",     "list",        "detail",  "size",     "date",    "modified",
    "kind",      "computer", "show",        "hidden",  "delete",   "rename",  "recent",
    "places",    "select",   "copy",        "paste",   "undo",     "redo",    "cut",
    "the",       "of",       "are",         "you",     "sure",     "my",      "save",
    "close",     "apply",    "reset",       "help",    "drive",    "unknown", "sidebar",
    "shortcut",  "details",  "directories", "go",      "change",   "mode",    "bookmarks",
    "found",     "please",   "abort",       "retry",   "ignore",   "discard", "restore",
    "defaults",  "bytes",    "filename",    "invalid", "location", "link",    "scroll",
    "here",      "edge",     "page",        "left",    "right",    "up",      "down",
    "top",       "bottom",   "menu",        "exit",    "quit",     "what",    "this"};

// The English words in `text`, one for each.
std::vector<QString> EnglishWordsIn(const QString& text) {
  // Compares whole words in lower case, as kEnglish holds them. A word that stands twice in the
  // text is listed twice.
  std::vector<QString> found;
  QString plain = text;
  // The "&" that marks a shortcut letter can stand inside a word. Left in, it would split "E&xit"
  // into "e" and "xit", and neither is in the list.
  plain.remove(QLatin1Char('&'));
  // Splits at every run of characters that are not letters in Unicode's sense, so "før" stays one
  // word while "Filen(e)" gives "filen" and "e".
  for (const QString& word : plain.toLower().split(QRegularExpression(QStringLiteral("[^\\p{L}]+")),
                                                   Qt::SkipEmptyParts)) {
    if (kEnglish.count(word) != 0) {
      found.push_back(word);
    }
  }
  return found;
}

// Every text of `window` and its visible children that a person can read.
std::vector<QString> VisibleTexts(QWidget& window) {
  std::vector<QString> texts{window.windowTitle()};
  // findChildren searches the whole tree below the window, not only its direct children. The
  // window is then put in front so that its own tool tip is read too.
  QList<QWidget*> widgets = window.findChildren<QWidget*>();
  widgets.prepend(&window);
  for (QWidget* widget : widgets) {
    // isVisibleTo asks whether a widget would show once the window does, so children hidden on
    // purpose drop out. The window itself is kept even if it is hidden.
    if (!widget->isVisibleTo(&window) && widget != &window) {
      continue;
    }
    // Tool tips are taken from all kinds of widget, before the branches below pick out what is
    // special to one kind. Empty texts do no harm, since EnglishWordsIn finds no word in them.
    texts.push_back(widget->toolTip());
    if (auto* label = qobject_cast<QLabel*>(widget)) {
      texts.push_back(label->text());
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      texts.push_back(button->text());
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
      texts.push_back(group->title());
    } else if (auto* field = qobject_cast<QLineEdit*>(widget)) {
      // The field's content belongs to the user and is left out. The hint text and the right-click
      // menu come from the program and Qt.
      texts.push_back(field->placeholderText());
      // Qt hands ownership of this menu to the caller, so the unique_ptr deletes it after its
      // actions are read.
      std::unique_ptr<QMenu> menu(field->createStandardContextMenu());
      for (const QAction* action : menu->actions()) {
        texts.push_back(action->text());
      }
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
      for (int i = 0; i < combo->count(); ++i) {
        texts.push_back(combo->itemText(i));
      }
    } else if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
      const QAbstractItemModel* model = view->model();
      // A view without a model has nothing to list, and the loops below would go through a null
      // pointer.
      if (model == nullptr) {
        continue;
      }
      // Counts from the view's root index, not the model's top. In a file dialog that is the
      // folder on show, so file names are checked as well, and names made up for these tests must
      // hold no word from kEnglish.
      for (int column = 0; column < model->columnCount(view->rootIndex()); ++column) {
        texts.push_back(model->headerData(column, Qt::Horizontal).toString());
        for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
          texts.push_back(model->index(row, column, view->rootIndex()).data().toString());
        }
      }
    }
  }
  return texts;
}

// The checks are EXPECTs, so one run reports all offending texts of a window. `what` names the
// window in the report.
void ExpectNorwegian(QWidget& window, const std::string& what) {
  for (const QString& text : VisibleTexts(window)) {
    const std::vector<QString> english = EnglishWordsIn(text);
    // gtest builds the message only when the check fails, so front() is called only on a list that
    // has a word in it.
    EXPECT_TRUE(english.empty()) << what << ": \"" << text.toStdString() << "\" has \""
                                 << english.front().toStdString() << "\"";
  }
}

// Looks at the next modal window once it shows, then closes it.
void CheckNextModal(const std::string& what, int* checked) {
  // The timer fires when an event loop next runs, here the one inside the blocking call that opens
  // the dialog. It must therefore be queued just before that call. `what` is copied because this
  // function has returned by then; the counter behind `checked` must still be alive.
  QTimer::singleShot(0, [what, checked] {
    QWidget* modal = QApplication::activeModalWidget();
    ASSERT_NE(modal, nullptr) << what;
    // Let a dialog fill its lists.
    QTest::qWait(200);
    ExpectNorwegian(*modal, what);
    // Counted only after a modal window was found and looked at, so the total tells the test
    // whether the queued checks really ran.
    ++*checked;
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      // Ends the dialog's own event loop, which lets the blocked call in the test return.
      dialog->reject();
    }
  });
}

// Tries the word finder itself, since a finder that found nothing would let the window test pass.
// "Look in:" gives one word because "in" is not in the list, and "Filen" does not count as "file"
// because only whole words match.
TEST(OneLanguageTest, NoWordCountsAsEnglish) {
  EXPECT_EQ(EnglishWordsIn("&Yes").size(), 1U);
  EXPECT_EQ(EnglishWordsIn("Look in:").size(), 1U);
  EXPECT_TRUE(EnglishWordsIn("Filen(e) finnes fra før").empty());
  EXPECT_TRUE(EnglishWordsIn("&Ja").empty());
}

TEST(OneLanguageTest, EveryWindowBoxAndDialogIsNorwegian) {
  TempDir dir;
  WriteFile(dir / "lomre-gui.ini", "[Password]\nhash=na\n");
  ASSERT_EQ(testing_support::MakeFolder(dir / "dokumenter"), 0);
  // Matches the "*.orvlomre" filter used further down, so the file dialog has a row to show and
  // check.
  WriteFile(dir / "dokumenter/brev.orvlomre", "x");

  ui_testing::FakePrompts prompts;
  ui::HovedServices services;
  services.settingsPath = dir / "lomre-gui.ini";
  services.prompts = &prompts;
  ui::THoved window(std::move(services));
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ExpectNorwegian(window, "the main window");

  // The gate is opened with show(), which does not block, so it can be checked directly without a
  // queued call.
  ui::TPasswordDlg gate;
  gate.show();
  ExpectNorwegian(gate, "the password gate");
  gate.hide();

  int checked = 0;
  // The real message boxes, unlike the fake prompts given to the window above. Each call blocks
  // until the check queued before it closes the box.
  ui::QtPrompts boxes(QString::fromUtf8(ui::kApplicationTitle));
  CheckNextModal("a message", &checked);
  boxes.ShowMessage("Filen er ferdig dekryptert");
  CheckNextModal("the overwrite question", &checked);
  // The first text is the question and the second is the caption; both are read, the caption as
  // the window title.
  boxes.SystemMessageBox("Overskrive gamle filer?", "Filen(e) finnes fra før",
                         interfaces::MessageButtons::YesNo);
  CheckNextModal("the lock prompt", &checked);
  boxes.SystemMessageBox("Lukk programmet", "Filen er låst av ett annet program",
                         interfaces::MessageButtons::Ok);
  CheckNextModal("the age question", &checked);
  boxes.Confirm("Filen er gamlere enn en time, er det riktig fil?");
  CheckNextModal("an error", &checked);
  boxes.ShowError("Kan ikke skrive til /tmp/x");

  QFileDialog folders(&window);
  ui::SetUpFolderDialog(folders);
  ui::QtPathPickers pickers(&window, &folders);
  CheckNextModal("the file dialog", &checked);
  pickers.ChooseFile("Velg fil som skal dekrypteres.", "Orv kryptert |*.orvlomre",
                     dir / "dokumenter");
  CheckNextModal("the folder dialog", &checked);
  pickers.ChooseFolder("Velg mappe for kryptert fil", dir.path() + "/");
  // Five message boxes and two path dialogs. A check that found no modal window would leave the
  // count short.
  EXPECT_EQ(checked, 7);
}

}  // namespace
