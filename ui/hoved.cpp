// The main window in Qt: its groups, its bar, and the core's view.
#include "ui/hoved.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>

#include "ui/qt_prompts.h"
#include "ui/screen_fit.h"

namespace ui {

namespace {

// The size the window gets before saved placement is restored. It is a starting size, not a limit,
// since the layout sets no minimum or maximum.
constexpr int kDesignWidth = 702;
constexpr int kDesignHeight = 198;
constexpr int kPickerButtonWidth = 30;
constexpr int kCommandButtonWidth = 83;

// Stands in when the caller gives no openFolder. The path is made absolute first, so a relative
// folder is resolved against the current directory before it becomes a file URL. The result of
// openUrl is dropped, so a folder that can't be opened gives no error here.
void DefaultOpenFolder(const std::string& folder) {
  QDesktopServices::openUrl(
      QUrl::fromLocalFile(QFileInfo(QString::fromStdString(folder)).absoluteFilePath()));
}

}  // namespace

// The groups are created before the controls that name them as parent, which the declaration order
// in the header guarantees. Qt's parent-child ownership deletes the widgets, so the raw pointers
// need no delete. In the body the order matters: services are completed, widgets laid out, the
// core built on both, clicks connected, and the saved state restored last.
THoved::THoved(HovedServices services, QWidget* parent)
    : QWidget(parent),
      GroupBox1(new QGroupBox(tr("Krypter"), this)),
      btnEncrypt(new QPushButton(tr("Krypter fil"), GroupBox1)),
      txtEncryptToFolder(new QLineEdit(GroupBox1)),
      Label1(new QLabel(tr("Mappe for kryptert fil"), GroupBox1)),
      txtFileToEncrypt(new QLineEdit(GroupBox1)),
      Label2(new QLabel(tr("Fil som skal krypteres"), GroupBox1)),
      btnFileToEncrypt(new QPushButton(QStringLiteral("..."), GroupBox1)),
      btnEncryptToFolder(new QPushButton(QStringLiteral("..."), GroupBox1)),
      GroupBox2(new QGroupBox(tr("Dekrypter"), this)),
      Label3(new QLabel(tr("Mappe for dekryptert fil"), GroupBox2)),
      Label4(new QLabel(tr("Kryptert fil"), GroupBox2)),
      btnDecrypt(new QPushButton(tr("Dekrypter fil"), GroupBox2)),
      txtDecryptToFolder(new QLineEdit(GroupBox2)),
      txtEncryptedFile(new QLineEdit(GroupBox2)),
      btnEncryptedFile(new QPushButton(QStringLiteral("..."), GroupBox2)),
      btnDecryptToFolder(new QPushButton(QStringLiteral("..."), GroupBox2)),
      selectfolder(new QFileDialog(this)),
      progressBar(new QProgressBar(this)),
      btnCancel(new QPushButton(tr("Avbryt"), this)),
      services_(std::move(services)) {
  setObjectName(QStringLiteral("Hoved"));
  setWindowTitle(tr("Orv Lomre"));
  setAcceptDrops(true);
  SetUpFolderDialog(*selectfolder);

  // After this block services_.prompts is not null, which Prompts() relies on when it dereferences
  // it. A caller's object stays the caller's and must outlive the window; the fallback is held by
  // ownPrompts_.
  if (services_.prompts == nullptr) {
    ownPrompts_ = std::make_unique<QtPrompts>(tr(kApplicationTitle));
    services_.prompts = ownPrompts_.get();
  }
  // Same rule as for the prompts. The fallback pickers share the selectfolder dialog, which is a
  // child of this window.
  if (services_.pickers == nullptr) {
    ownPickers_ = std::make_unique<QtPathPickers>(this, selectfolder);
    services_.pickers = ownPickers_.get();
  }
  if (!services_.openFolder) {
    services_.openFolder = DefaultOpenFolder;
  }

  BuildLayout();

  window::WindowCoreServices coreServices;
  coreServices.settingsPath = services_.settingsPath;
  coreServices.now = services_.now;
  coreServices.cryptFactory = services_.cryptFactory;
  // toStdString gives UTF-8, so paths with letters outside ASCII keep them on the way to the core.
  for (const QString& argument : services_.arguments) {
    coreServices.arguments.push_back(argument.toStdString());
  }
  // The cast is spelled out because IWindowView is a private base: the conversion is allowed in
  // this class but not inside make_unique. The core is given the window as its view, so the fields
  // must be in place by now.
  core_ = std::make_unique<window::WindowCore>(static_cast<window::IWindowView&>(*this),
                                               std::move(coreServices));

  // Connected once core_ exists, because each handler dereferences it without a check.
  connect(btnEncrypt, &QPushButton::clicked, this, &THoved::btnEncryptClick);
  connect(btnDecrypt, &QPushButton::clicked, this, &THoved::btnDecryptClick);
  connect(btnEncryptedFile, &QPushButton::clicked, this, &THoved::btnEncryptedFileClick);
  connect(btnDecryptToFolder, &QPushButton::clicked, this, &THoved::btnDecryptToFolderClick);
  connect(btnFileToEncrypt, &QPushButton::clicked, this, &THoved::btnFileToEncryptClick);
  connect(btnEncryptToFolder, &QPushButton::clicked, this, &THoved::btnEncryptToFolderClick);
  connect(btnCancel, &QPushButton::clicked, this, &THoved::RequestCancel);

  move(0, 0);
  // The default geometry goes first so that FormCreate can replace it with a restored one.
  // FitOnScreen comes after both, as either may not fit the present screen.
  resize(kDesignWidth, kDesignHeight);
  FormCreate();
  FitOnScreen();
}

// The core goes first: it waits for a running job, which may still post to
// this window.
THoved::~THoved() { core_.reset(); }

// Arranges widgets the constructor has already created and touches neither the core nor the
// services, so it can run before core_ exists.
void THoved::BuildLayout() {
  // Setting the weight explicitly marks it as the control's own, so the
  // group's bold caption font does not pass down to it.
  QFont regular = font();
  regular.setBold(false);
  QFont bold = regular;
  bold.setBold(true);

  // Lays out one group as a grid: the file row above the folder row, with columns for label, field
  // and picker. The command sits in a fourth column, centred across both rows. Both groups go
  // through here so they stay alike.
  const auto setUpGroup = [&](QGroupBox* group, QLabel* fileLabel, QLineEdit* fileField,
                              QPushButton* filePicker, QLabel* folderLabel, QLineEdit* folderField,
                              QPushButton* folderPicker, QPushButton* command) {
    // Only the caption is bold: every control keeps the regular font.
    group->setFont(bold);
    for (QWidget* child : {static_cast<QWidget*>(fileLabel), static_cast<QWidget*>(fileField),
                           static_cast<QWidget*>(filePicker), static_cast<QWidget*>(folderLabel),
                           static_cast<QWidget*>(folderField), static_cast<QWidget*>(folderPicker),
                           static_cast<QWidget*>(command)}) {
      child->setFont(regular);
    }
    // With a fixed height the groups don't grow with the window; spare height goes to the stretch
    // at the bottom of the column.
    group->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    for (QPushButton* picker : {filePicker, folderPicker}) {
      picker->setFixedWidth(kPickerButtonWidth);
      picker->setAutoDefault(false);
    }
    command->setMinimumWidth(kCommandButtonWidth);
    command->setAutoDefault(false);

    auto* grid = new QGridLayout(group);
    grid->setContentsMargins(10, 6, 8, 6);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(4);
    grid->addWidget(fileLabel, 0, 0);
    grid->addWidget(fileField, 0, 1);
    grid->addWidget(filePicker, 0, 2);
    grid->addWidget(folderLabel, 1, 0);
    grid->addWidget(folderField, 1, 1);
    grid->addWidget(folderPicker, 1, 2);
    grid->addWidget(command, 0, 3, 2, 1, Qt::AlignVCenter);
    // The field column alone has a stretch factor, so a wider window gives its extra width to the
    // paths.
    grid->setColumnStretch(1, 1);
    grid->setColumnMinimumWidth(3, kCommandButtonWidth + 6);
  };
  setUpGroup(GroupBox2, Label4, txtEncryptedFile, btnEncryptedFile, Label3, txtDecryptToFolder,
             btnDecryptToFolder, btnDecrypt);
  setUpGroup(GroupBox1, Label2, txtFileToEncrypt, btnFileToEncrypt, Label1, txtEncryptToFolder,
             btnEncryptToFolder, btnEncrypt);

  // The fields of both groups start at the same distance from the left.
  int labelWidth = 0;
  // Runs after both setUpGroup calls, since the size hints depend on the font set there. With
  // hints of 90, 110, 120 and 105, for instance, all four labels get a minimum width of 120.
  for (const QLabel* label : {Label1, Label2, Label3, Label4}) {
    labelWidth = std::max(labelWidth, label->sizeHint().width());
  }
  for (QLabel* label : {Label1, Label2, Label3, Label4}) {
    label->setMinimumWidth(labelWidth);
  }

  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  btnEncrypt->setObjectName(QStringLiteral("btnEncrypt"));
  txtEncryptToFolder->setObjectName(QStringLiteral("txtEncryptToFolder"));
  Label1->setObjectName(QStringLiteral("Label1"));
  txtFileToEncrypt->setObjectName(QStringLiteral("txtFileToEncrypt"));
  Label2->setObjectName(QStringLiteral("Label2"));
  btnFileToEncrypt->setObjectName(QStringLiteral("btnFileToEncrypt"));
  btnEncryptToFolder->setObjectName(QStringLiteral("btnEncryptToFolder"));
  GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
  Label3->setObjectName(QStringLiteral("Label3"));
  Label4->setObjectName(QStringLiteral("Label4"));
  btnDecrypt->setObjectName(QStringLiteral("btnDecrypt"));
  txtDecryptToFolder->setObjectName(QStringLiteral("txtDecryptToFolder"));
  txtEncryptedFile->setObjectName(QStringLiteral("txtEncryptedFile"));
  btnEncryptedFile->setObjectName(QStringLiteral("btnEncryptedFile"));
  btnDecryptToFolder->setObjectName(QStringLiteral("btnDecryptToFolder"));
  progressBar->setObjectName(QStringLiteral("progressBar"));
  // Hidden explicitly, so showing the window does not show the bar with it. ShowProgress brings it
  // and the stop button up, and HideProgress takes them away.
  progressBar->setVisible(false);
  progressBar->setTextVisible(true);
  progressBar->setAlignment(Qt::AlignCenter);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setVisible(false);
  // Visibility and enabling are separate: ShowProgress makes the button visible, but it can't be
  // clicked until the core calls SetCancelEnabled(true).
  btnCancel->setEnabled(false);
  btnCancel->setAutoDefault(false);

  // What a screen reader says for each field and picker; each label is its
  // field's buddy.
  const struct {
    QLabel* label;
    QLineEdit* field;
    QPushButton* picker;
    QString pickerName;
  } named[] = {
      {Label4, txtEncryptedFile, btnEncryptedFile, tr("Velg kryptert fil")},
      {Label3, txtDecryptToFolder, btnDecryptToFolder, tr("Velg mappe for dekryptert fil")},
      {Label2, txtFileToEncrypt, btnFileToEncrypt, tr("Velg fil som skal krypteres")},
      {Label1, txtEncryptToFolder, btnEncryptToFolder, tr("Velg mappe for kryptert fil")},
  };
  for (const auto& item : named) {
    item.label->setBuddy(item.field);
    // The name is a copy of the label's present text; a later change to the label would not carry
    // over.
    item.field->setAccessibleName(item.label->text());
    item.picker->setAccessibleName(item.pickerName);
    item.picker->setToolTip(item.pickerName);
  }
  progressBar->setAccessibleName(tr("Fremdrift"));

  // The fields, the groups and the window itself take drops; the window
  // decides what a drop fills.
  for (QWidget* target :
       {static_cast<QWidget*>(GroupBox1), static_cast<QWidget*>(GroupBox2),
        static_cast<QWidget*>(txtEncryptedFile), static_cast<QWidget*>(txtDecryptToFolder),
        static_cast<QWidget*>(txtFileToEncrypt), static_cast<QWidget*>(txtEncryptToFolder)}) {
    target->setAcceptDrops(true);
    // The filter sees a drag before the widget's own handler does. For the line edits that is what
    // keeps their built-in URL insertion from running.
    target->installEventFilter(this);
  }

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(4, 6, 8, 4);
  column->setSpacing(9);
  column->addWidget(GroupBox2);
  column->addWidget(GroupBox1);
  auto* progressRow = new QHBoxLayout;
  progressRow->setSpacing(8);
  progressRow->addWidget(progressBar, 1);
  progressRow->addWidget(btnCancel);
  column->addLayout(progressRow);
  column->addStretch(1);
  // The window has no minimum or maximum size of its own.
  column->setSizeConstraint(QLayout::SetNoConstraint);

  // Keyboard order: the encrypt group first, so the window opens on
  // "Krypter fil"; then the decrypt group.
  const QWidget* const order[] = {
      btnEncrypt, txtEncryptToFolder, txtFileToEncrypt, btnFileToEncrypt, btnEncryptToFolder,
      btnDecrypt, txtDecryptToFolder, txtEncryptedFile, btnEncryptedFile, btnDecryptToFolder};
  // Each step links a neighbouring pair, so ten widgets take nine calls. Writing the test as i + 1
  // < size stops before the last entry, which has no successor.
  for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
    setTabOrder(const_cast<QWidget*>(order[i]), const_cast<QWidget*>(order[i + 1]));
  }
  btnEncrypt->setFocus();
}

void THoved::FormCreate() { core_->Restore(); }

void THoved::FormClose() { core_->Save(); }

void THoved::FormActivate() { core_->Activate(); }

void THoved::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A window can get several show events, for example after being hidden and shown again. The flag
  // keeps start-up work to the first one.
  if (!shown_) {
    shown_ = true;
    // Now that the frame is known, all of it goes on the screen.
    FitOnScreen();
    // After the window has been painted, so a message sits on top of it.
    QMetaObject::invokeMethod(this, &THoved::FormActivate, Qt::QueuedConnection);
  }
}

// The core has the last word: when it answers false the event is ignored and the window stays
// open. CloseWindow comes through here too, as it calls close().
void THoved::closeEvent(QCloseEvent* event) {
  if (core_->CloseRequested()) {
    event->accept();
  } else {
    event->ignore();
  }
}

void THoved::keyPressEvent(QKeyEvent* event) {
  // Escape is taken over only while a job runs; otherwise it gets the ordinary widget handling,
  // like other keys.
  if (core_->Busy() && event->key() == Qt::Key_Escape) {
    RequestCancel();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void THoved::RequestCancel() { core_->RequestCancel(); }

// The ui:: qualifier is needed: inside the class the plain name finds this member, which takes no
// argument, and not the free function.
void THoved::FitOnScreen() { ui::FitOnScreen(*this); }

// Maps the core's field names to the line edits, for both reading and writing. The return after
// the switch covers a value outside the four enumerators, so callers get a valid pointer in that
// case too.
QLineEdit* THoved::FieldEdit(window::Field field) const {
  switch (field) {
    case window::Field::EncryptedFile:
      return txtEncryptedFile;
    case window::Field::DecryptToFolder:
      return txtDecryptToFolder;
    case window::Field::FileToEncrypt:
      return txtFileToEncrypt;
    case window::Field::EncryptToFolder:
      return txtEncryptToFolder;
  }
  return txtEncryptedFile;
}

void THoved::HandleDrop(QDropEvent* event, jobs::DropGroup group) {
  std::vector<std::string> paths;
  // True only when the drag carries URLs and each of them is a local file. A file together with a
  // web link gives one path and false; plain text gives no paths and false.
  bool onlyLocal = event->mimeData()->hasUrls();
  for (const QUrl& url : event->mimeData()->urls()) {
    if (url.isLocalFile()) {
      paths.push_back(url.toLocalFile().toStdString());
    } else {
      onlyLocal = false;
    }
  }
  // The core is asked on enter and move as well as on the drop. The last argument is true only for
  // the drop itself, so the core can tell a question from the real thing.
  if (!core_->Drop(paths, onlyLocal, group, event->type() == QEvent::Drop)) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
}

bool THoved::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // Anything but these three events, drag-leave included, goes on to its usual handling.
  if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) {
    return QWidget::eventFilter(watched, event);
  }
  const auto* widget = qobject_cast<const QWidget*>(watched);
  jobs::DropGroup group = jobs::DropGroup::None;
  // The equality test is needed beside isAncestorOf, because a widget is not its own ancestor. A
  // drag over txtEncryptedFile thus counts as Decrypt, and so does one over the bare area of
  // GroupBox2.
  if (widget == GroupBox2 || (widget != nullptr && GroupBox2->isAncestorOf(widget))) {
    group = jobs::DropGroup::Decrypt;
  } else if (widget == GroupBox1 || (widget != nullptr && GroupBox1->isAncestorOf(widget))) {
    group = jobs::DropGroup::Encrypt;
  }
  // The drag events derive from the drop event.
  HandleDrop(static_cast<QDropEvent*>(event), group);
  // Returned even for a refused drag, so the watched widget doesn't handle it a second time; the
  // refusal lies in the event's ignored state.
  return true;
}

// Drags that reach the window itself, such as over the margins, belong to neither group and are
// passed on as None.
void THoved::dragEnterEvent(QDragEnterEvent* event) { HandleDrop(event, jobs::DropGroup::None); }

void THoved::dragMoveEvent(QDragMoveEvent* event) { HandleDrop(event, jobs::DropGroup::None); }

void THoved::dropEvent(QDropEvent* event) { HandleDrop(event, jobs::DropGroup::None); }

std::string THoved::FieldText(window::Field field) const {
  return FieldEdit(field)->text().toStdString();
}

void THoved::SetFieldText(window::Field field, const std::string& text) {
  FieldEdit(field)->setText(QString::fromStdString(text));
}

// In Qt x() and y() include the window frame while width() and height() leave it out. move() and
// resize() follow the same split, so a placement read here can be handed back to
// SetWindowPlacement without drifting.
window::Placement THoved::WindowPlacement() const { return {x(), y(), width(), height()}; }

void THoved::SetWindowPlacement(const window::Placement& placement) {
  move(placement.left, placement.top);
  resize(placement.width, placement.height);
}

// Disabling a group disables the controls inside it. The progress bar and stop button are children
// of the window, so they are not affected.
void THoved::SetInputEnabled(bool enabled) {
  GroupBox1->setEnabled(enabled);
  GroupBox2->setEnabled(enabled);
}

void THoved::SetCancelEnabled(bool enabled) { btnCancel->setEnabled(enabled); }

void THoved::HideProgress() {
  progressBar->setVisible(false);
  btnCancel->setVisible(false);
}

void THoved::ShowProgress(const window::ProgressReport& report) {
  // Focus moves to the stop button when the bar appears, not on each report, so later reports
  // leave the focus alone while the bar is visible.
  if (!progressBar->isVisible()) {
    progressBar->setVisible(true);
    btnCancel->setVisible(true);
    btnCancel->setFocus();
  }
  // The text first: whoever follows the value sees the text that goes with it.
  progressBar->setFormat(QString::fromStdString(report.text));
  // Without a total there is nothing to divide by. A range of 0 to 0 makes Qt show a busy
  // indicator instead of a share.
  if (report.total == 0) {
    progressBar->setRange(0, 0);
  } else {
    // Progress is scaled to thousandths, so large totals needn't fit the bar's int range. With 3
    // done of 8 the value is 3 * 1000 / 8 = 375; if done exceeds the total, min caps it and the
    // value is 1000. The range is set again each time because an earlier report may have left it
    // at 0 to 0.
    progressBar->setRange(0, 1000);
    progressBar->setValue(
        static_cast<int>(std::min(report.done, report.total) * 1000 / report.total));
  }
}

std::optional<std::string> THoved::PickFile(const std::string& title, const std::string& filterPair,
                                            const std::string& startFolder) {
  return services_.pickers->ChooseFile(title, filterPair, startFolder);
}

std::optional<std::string> THoved::PickFolder(const std::string& title,
                                              const std::string& selectedFolder) {
  return services_.pickers->ChooseFolder(title, selectedFolder);
}

// The constructor filled openFolder if it was empty; calling an empty std::function would throw.
void THoved::OpenFolder(const std::string& folder) { services_.openFolder(folder); }

void THoved::CloseWindow() { close(); }

// The task runs later, on the thread this window lives in, even if the caller is on another
// thread. It does not run inside this call, so the caller can't count on its effects on return.
void THoved::PostToWindow(std::function<void()> task) {
  // Queued on this window: Qt drops what is still queued when it goes.
  QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
}

// The click handlers only forward to the core, which reads and fills the fields through the view
// methods above.
void THoved::btnEncryptClick() { core_->Encrypt(); }

void THoved::btnDecryptClick() { core_->Decrypt(); }

void THoved::btnEncryptedFileClick() { core_->PickEncryptedFile(); }

void THoved::btnFileToEncryptClick() { core_->PickFileToEncrypt(); }

void THoved::btnDecryptToFolderClick() { core_->PickDecryptToFolder(); }

void THoved::btnEncryptToFolderClick() { core_->PickEncryptToFolder(); }

}  // namespace ui
