// The main window: its groups, pickers and the two commands' wiring.
#include "ui/hoved.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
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
#include <QLocale>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <ctime>
#include <exception>
#include <iterator>

#include "jobs/container.h"
#include "jobs/progress_figures.h"
#include "jobs/window_commands.h"
#include "signin/settings_location.h"
#include "ui/qt_prompts.h"
#include "ui/screen_fit.h"

namespace ui {

namespace {

constexpr int kDesignWidth = 702;
constexpr int kDesignHeight = 198;
constexpr int kPickerButtonWidth = 30;
constexpr int kCommandButtonWidth = 83;

std::string Text(const QLineEdit* field) { return field->text().toStdString(); }

// The four fields the settings file remembers, under their keys, in the
// order they are written.
struct RememberedPath {
  const char* key;
  QLineEdit* THoved::*field;
};
constexpr RememberedPath kRememberedPaths[] = {
    {"FileToEncrypt", &THoved::txtFileToEncrypt},
    {"EncryptToFolder", &THoved::txtEncryptToFolder},
    {"EncryptedFile", &THoved::txtEncryptedFile},
    {"DecryptToFolder", &THoved::txtDecryptToFolder},
};

void DefaultOpenFolder(const std::string& folder) {
  QDesktopServices::openUrl(
      QUrl::fromLocalFile(QFileInfo(QString::fromStdString(folder)).absoluteFilePath()));
}

}  // namespace

bool IsContainerName(const QString& path) { return jobs::IsContainerName(path.toStdString()); }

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

  if (services_.prompts == nullptr) {
    ownPrompts_ = std::make_unique<QtPrompts>(tr(kApplicationTitle));
    services_.prompts = ownPrompts_.get();
  }
  if (services_.pickers == nullptr) {
    ownPickers_ = std::make_unique<QtPathPickers>(this, selectfolder);
    services_.pickers = ownPickers_.get();
  }
  if (!services_.openFolder) {
    services_.openFolder = DefaultOpenFolder;
  }

  BuildLayout();

  connect(btnEncrypt, &QPushButton::clicked, this, &THoved::btnEncryptClick);
  connect(btnDecrypt, &QPushButton::clicked, this, &THoved::btnDecryptClick);
  connect(btnEncryptedFile, &QPushButton::clicked, this, &THoved::btnEncryptedFileClick);
  connect(btnDecryptToFolder, &QPushButton::clicked, this, &THoved::btnDecryptToFolderClick);
  connect(btnFileToEncrypt, &QPushButton::clicked, this, &THoved::btnFileToEncryptClick);
  connect(btnEncryptToFolder, &QPushButton::clicked, this, &THoved::btnEncryptToFolderClick);
  connect(btnCancel, &QPushButton::clicked, this, &THoved::RequestCancel);

  move(0, 0);
  resize(kDesignWidth, kDesignHeight);
  FormCreate();
  FitOnScreen();
}

THoved::~THoved() = default;

void THoved::BuildLayout() {
  // Setting the weight explicitly marks it as the control's own, so the
  // group's bold caption font does not pass down to it.
  QFont regular = font();
  regular.setBold(false);
  QFont bold = regular;
  bold.setBold(true);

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
    grid->setColumnStretch(1, 1);
    grid->setColumnMinimumWidth(3, kCommandButtonWidth + 6);
  };
  setUpGroup(GroupBox2, Label4, txtEncryptedFile, btnEncryptedFile, Label3, txtDecryptToFolder,
             btnDecryptToFolder, btnDecrypt);
  setUpGroup(GroupBox1, Label2, txtFileToEncrypt, btnFileToEncrypt, Label1, txtEncryptToFolder,
             btnEncryptToFolder, btnEncrypt);

  // The fields of both groups start at the same distance from the left.
  int labelWidth = 0;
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
  progressBar->setVisible(false);
  progressBar->setTextVisible(true);
  progressBar->setAlignment(Qt::AlignCenter);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setVisible(false);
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
  for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
    setTabOrder(const_cast<QWidget*>(order[i]), const_cast<QWidget*>(order[i + 1]));
  }
  btnEncrypt->setFocus();
}

signin::SettingsFile THoved::SettingsFile() const {
  if (!services_.settingsPath.empty()) {
    return signin::SettingsFile(services_.settingsPath);
  }
  const signin::SettingsLocation location = signin::LocateSettings();
  return signin::SettingsFile(location.windowFile, location.windowFileKind);
}

std::chrono::system_clock::time_point THoved::Now() const {
  return services_.now ? services_.now() : std::chrono::system_clock::now();
}

void THoved::FormCreate() {
  const signin::SettingsFile settings = SettingsFile();
  const char* placement = signin::kPlacementSection;
  move(x(), settings.ReadInteger(placement, "Top", y()));
  move(settings.ReadInteger(placement, "Left", x()), y());
  resize(settings.ReadInteger(placement, "Width", width()), height());
  resize(width(), settings.ReadInteger(placement, "Height", height()));

  for (const RememberedPath& path : kRememberedPaths) {
    (this->*path.field)
        ->setText(QString::fromStdString(
            settings.ReadString(signin::kLastUsedPathsSection, path.key, "")));
  }
}

void THoved::FormClose() {
  signin::SettingsFile settings = SettingsFile();
  const char* placement = signin::kPlacementSection;
  settings.WriteInteger(placement, "Top", y());
  settings.WriteInteger(placement, "Left", x());
  settings.WriteInteger(placement, "Width", width());
  settings.WriteInteger(placement, "Height", height());
  for (const RememberedPath& path : kRememberedPaths) {
    settings.WriteString(signin::kLastUsedPathsSection, path.key, Text(this->*path.field));
  }
  settings.Save();
}

void THoved::FormActivate() {
  if (services_.arguments.size() != 1) {
    return;
  }
  txtEncryptedFile->setText(services_.arguments.constFirst());
  btnDecryptClick();
}

void THoved::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!activated_) {
    activated_ = true;
    // Now that the frame is known, all of it goes on the screen.
    FitOnScreen();
    // After the window has been painted, so a message sits on top of it.
    QMetaObject::invokeMethod(this, &THoved::FormActivate, Qt::QueuedConnection);
  }
}

void THoved::closeEvent(QCloseEvent* event) {
  if (busy_) {
    // The job is still using the window: it closes once the job has
    // stopped, if the user wants it stopped.
    event->ignore();
    if (!cancelRequested_ &&
        services_.prompts->SystemMessageBox(
            tr("En jobb kjører. Vil du avbryte den og lukke vinduet?").toStdString(),
            windowTitle().toStdString(),
            interfaces::MessageButtons::YesNo) == interfaces::MessageAnswer::Yes) {
      closeAfterJob_ = true;
      RequestCancel();
    }
    return;
  }
  try {
    FormClose();
  } catch (const signin::ESettingsWriteError& error) {
    // Shown once; the window closes all the same, so it can always be closed.
    services_.prompts->ShowError(
        tr("Kan ikke skrive til %1").arg(QString::fromStdString(error.path())).toStdString());
  } catch (const std::exception& error) {
    services_.prompts->ShowError(error.what());
  }
  event->accept();
}

void THoved::keyPressEvent(QKeyEvent* event) {
  if (busy_ && event->key() == Qt::Key_Escape) {
    RequestCancel();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void THoved::RequestCancel() {
  if (!busy_) {
    return;
  }
  cancelRequested_ = true;
  btnCancel->setEnabled(false);
}

void THoved::FitOnScreen() { ui::FitOnScreen(*this); }

QLineEdit* THoved::FieldFor(jobs::DropField field) const {
  switch (field) {
    case jobs::DropField::EncryptedFile:
      return txtEncryptedFile;
    case jobs::DropField::DecryptToFolder:
      return txtDecryptToFolder;
    case jobs::DropField::FileToEncrypt:
      return txtFileToEncrypt;
    case jobs::DropField::EncryptToFolder:
      return txtEncryptToFolder;
    case jobs::DropField::None:
      break;
  }
  return nullptr;
}

void THoved::HandleDrop(QDropEvent* event, jobs::DropGroup group) {
  std::vector<std::string> paths;
  bool onlyLocal = event->mimeData()->hasUrls();
  for (const QUrl& url : event->mimeData()->urls()) {
    if (url.isLocalFile()) {
      paths.push_back(url.toLocalFile().toStdString());
    } else {
      onlyLocal = false;
    }
  }
  QLineEdit* field = busy_ ? nullptr : FieldFor(jobs::FieldForDrop(paths, onlyLocal, group));
  if (field == nullptr) {
    event->ignore();
    return;
  }
  if (event->type() == QEvent::Drop) {
    field->setText(QString::fromStdString(paths.front()));
  }
  event->acceptProposedAction();
}

bool THoved::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) {
    return QWidget::eventFilter(watched, event);
  }
  const auto* widget = qobject_cast<const QWidget*>(watched);
  jobs::DropGroup group = jobs::DropGroup::None;
  if (widget == GroupBox2 || (widget != nullptr && GroupBox2->isAncestorOf(widget))) {
    group = jobs::DropGroup::Decrypt;
  } else if (widget == GroupBox1 || (widget != nullptr && GroupBox1->isAncestorOf(widget))) {
    group = jobs::DropGroup::Encrypt;
  }
  // The drag events derive from the drop event.
  HandleDrop(static_cast<QDropEvent*>(event), group);
  return true;
}

void THoved::dragEnterEvent(QDragEnterEvent* event) { HandleDrop(event, jobs::DropGroup::None); }

void THoved::dragMoveEvent(QDragMoveEvent* event) { HandleDrop(event, jobs::DropGroup::None); }

void THoved::dropEvent(QDropEvent* event) { HandleDrop(event, jobs::DropGroup::None); }

void THoved::RunCommand(const std::function<void()>& command) {
  if (busy_) {
    return;
  }
  SetBusy(true);
  try {
    command();
  } catch (const std::exception& error) {
    progressBar->setVisible(false);
    btnCancel->setVisible(false);
    services_.prompts->ShowError(error.what());
  }
  SetBusy(false);
  if (closeAfterJob_) {
    closeAfterJob_ = false;
    close();
  }
}

void THoved::SetBusy(bool busy) {
  busy_ = busy;
  cancelRequested_ = false;
  jobStart_ = std::chrono::steady_clock::now();
  lastDone_ = 0;
  lastTotal_ = 0;
  // The job reads the fields it was given and the current folder; pickers,
  // edits and drops must not change either while it runs.
  GroupBox1->setEnabled(!busy);
  GroupBox2->setEnabled(!busy);
  btnCancel->setEnabled(busy);
  if (!busy) {
    progressBar->setVisible(false);
    btnCancel->setVisible(false);
  }
}

QString THoved::ProgressText(std::uint64_t done, std::uint64_t total) const {
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - jobStart_).count();
  const jobs::ProgressFigures figures = jobs::FiguresOf(done, total, seconds);
  const QString rate = QLocale().toString(figures.mibPerSecond, 'f', 1);
  if (!figures.percent) {
    return tr("%1 MiB/s").arg(rate);
  }
  return tr("%1 %  %2 MiB/s  %3 igjen")
      .arg(*figures.percent)
      .arg(rate, QString::fromStdString(jobs::ClockText(figures.secondsLeft)));
}

void THoved::ShowProgress(std::uint64_t done, std::uint64_t total) {
  lastDone_ = done;
  lastTotal_ = total;
  if (!progressBar->isVisible()) {
    progressBar->setVisible(true);
    btnCancel->setVisible(true);
    btnCancel->setFocus();
  }
  // The text first: whoever follows the value sees the text that goes with it.
  progressBar->setFormat(ProgressText(done, total));
  if (total == 0) {
    progressBar->setRange(0, 0);
  } else {
    progressBar->setRange(0, 1000);
    progressBar->setValue(static_cast<int>(std::min<std::uint64_t>(done, total) * 1000 / total));
  }
  // The job runs on this thread: let the window repaint and take clicks.
  QCoreApplication::processEvents();
}

void THoved::btnEncryptClick() {
  RunCommand([this] { EncryptCommand(); });
}

void THoved::btnDecryptClick() {
  RunCommand([this] { DecryptCommand(); });
}

jobs::JobServices THoved::JobServicesForCommand() {
  jobs::JobServices services;
  services.cryptFactory = services_.cryptFactory;
  services.progress = [this](std::uint64_t done, std::uint64_t total) {
    ShowProgress(done, total);
  };
  services.cancelRequested = [this] { return cancelRequested_; };
  // While the job waits for the disk the bar's figures go on with the clock,
  // and the window is drawn and takes clicks as during the work.
  services.waiting = [this] { ShowProgress(lastDone_, lastTotal_); };
  return services;
}

void THoved::EncryptCommand() {
  jobs::RunEncryptCommand(FPassword, Text(txtFileToEncrypt), Text(txtEncryptToFolder),
                          *services_.prompts, JobServicesForCommand(), [this] { return Now(); });
}

void THoved::DecryptCommand() {
  const std::string folder = Text(txtDecryptToFolder);
  if (jobs::RunDecryptCommand(FPassword, Text(txtEncryptedFile), folder, *services_.prompts,
                              JobServicesForCommand())) {
    // Whatever the job reported, the user gets to see the folder.
    services_.openFolder(folder);
  }
}

void THoved::PickFile(QLineEdit* field, const std::string& title, const std::string& filterPair) {
  const std::optional<std::string> chosen =
      services_.pickers->ChooseFile(title, filterPair, FilePickerStart(Text(field)));
  if (!chosen) {
    return;
  }
  field->setText(QString::fromStdString(*chosen));
  // As with the system's open dialog, the chosen file's folder becomes the
  // current folder, the fall-back start of every picker.
  QDir::setCurrent(QFileInfo(QString::fromStdString(*chosen)).absolutePath());
}

void THoved::PickFolder(QLineEdit* field, const std::string& title) {
  const std::optional<std::string> chosen =
      services_.pickers->ChooseFolder(title, FolderPickerStart(Text(field)));
  if (chosen) {
    field->setText(QString::fromStdString(*chosen));
  }
}

void THoved::btnEncryptedFileClick() {
  PickFile(txtEncryptedFile, tr("Velg fil som skal dekrypteres.").toStdString(),
           tr("Orv kryptert |*.orvlomre").toStdString());
}

void THoved::btnFileToEncryptClick() {
  PickFile(txtFileToEncrypt, tr("Velg fil som skal krypteres.").toStdString(),
           tr("Alle filer |*.*").toStdString());
}

void THoved::btnDecryptToFolderClick() {
  PickFolder(txtDecryptToFolder, tr("Velg mappe for dekryptert fil").toStdString());
}

void THoved::btnEncryptToFolderClick() {
  PickFolder(txtEncryptToFolder, tr("Velg mappe for kryptert fil").toStdString());
}

}  // namespace ui
