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
#include <QLabel>
#include <QLineEdit>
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
#include "jobs/window_commands.h"
#include "signin/settings_location.h"
#include "ui/qt_prompts.h"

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

bool IsContainerName(const QString& path) {
  return path.endsWith(QLatin1String(jobs::kContainerExtension), Qt::CaseInsensitive);
}

THoved::THoved(HovedServices services, QWidget* parent)
    : QWidget(parent),
      GroupBox1(new QGroupBox(QStringLiteral("Krypter"), this)),
      btnEncrypt(new QPushButton(QStringLiteral("Krypter fil"), GroupBox1)),
      txtEncryptToFolder(new QLineEdit(GroupBox1)),
      Label1(new QLabel(QStringLiteral("Mappe for kryptert fil"), GroupBox1)),
      txtFileToEncrypt(new QLineEdit(GroupBox1)),
      Label2(new QLabel(QStringLiteral("Fil som skal krypteres"), GroupBox1)),
      btnFileToEncrypt(new QPushButton(QStringLiteral("..."), GroupBox1)),
      btnEncryptToFolder(new QPushButton(QStringLiteral("..."), GroupBox1)),
      GroupBox2(new QGroupBox(QStringLiteral("Dekrypter"), this)),
      Label3(new QLabel(QStringLiteral("Mappe for dekryptert fil"), GroupBox2)),
      Label4(new QLabel(QStringLiteral("Kryptert fil"), GroupBox2)),
      btnDecrypt(new QPushButton(QStringLiteral("Dekrypter fil"), GroupBox2)),
      txtDecryptToFolder(new QLineEdit(GroupBox2)),
      txtEncryptedFile(new QLineEdit(GroupBox2)),
      btnEncryptedFile(new QPushButton(QStringLiteral("..."), GroupBox2)),
      btnDecryptToFolder(new QPushButton(QStringLiteral("..."), GroupBox2)),
      selectfolder(new QFileDialog(this)),
      progressBar(new QProgressBar(this)),
      services_(std::move(services)) {
  setObjectName(QStringLiteral("Hoved"));
  setWindowTitle(QStringLiteral("Orv Lomre"));
  setAcceptDrops(true);
  SetUpFolderDialog(*selectfolder);

  if (services_.prompts == nullptr) {
    ownPrompts_ = std::make_unique<QtPrompts>(QString::fromUtf8(kApplicationTitle));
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

  move(0, 0);
  resize(kDesignWidth, kDesignHeight);
  FormCreate();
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
  progressBar->setTextVisible(false);
  progressBar->setMaximumHeight(12);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(4, 6, 8, 4);
  column->setSpacing(9);
  column->addWidget(GroupBox2);
  column->addWidget(GroupBox1);
  column->addWidget(progressBar);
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
    // After the window has been painted, so a message sits on top of it.
    QMetaObject::invokeMethod(this, &THoved::FormActivate, Qt::QueuedConnection);
  }
}

void THoved::closeEvent(QCloseEvent* event) {
  if (busy_) {
    // The job is still using the window; it can be closed when it is done.
    event->ignore();
    return;
  }
  try {
    FormClose();
  } catch (const std::exception& error) {
    // Shown once; the window closes all the same, so it can always be closed.
    services_.prompts->ShowError(error.what());
  }
  event->accept();
}

void THoved::dragEnterEvent(QDragEnterEvent* event) {
  const QMimeData* dragged = event->mimeData();
  if (dragged->hasUrls() && !dragged->urls().isEmpty() &&
      dragged->urls().constFirst().isLocalFile()) {
    event->acceptProposedAction();
  }
}

void THoved::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (urls.isEmpty() || !urls.constFirst().isLocalFile()) {
    return;
  }
  const QString path = urls.constFirst().toLocalFile();
  if (!QFileInfo(path).isFile()) {
    return;
  }
  (IsContainerName(path) ? txtEncryptedFile : txtFileToEncrypt)->setText(path);
  event->acceptProposedAction();
}

void THoved::RunCommand(const std::function<void()>& command) {
  if (busy_) {
    return;
  }
  SetBusy(true);
  try {
    command();
  } catch (const std::exception& error) {
    progressBar->setVisible(false);
    services_.prompts->ShowError(error.what());
  }
  SetBusy(false);
}

void THoved::SetBusy(bool busy) {
  busy_ = busy;
  // The job reads the fields it was given and the current folder; pickers,
  // edits and drops must not change either while it runs.
  GroupBox1->setEnabled(!busy);
  GroupBox2->setEnabled(!busy);
  setAcceptDrops(!busy);
  if (!busy) {
    progressBar->setVisible(false);
  }
}

void THoved::ShowProgress(std::uint64_t done, std::uint64_t total) {
  if (!progressBar->isVisible()) {
    progressBar->setVisible(true);
  }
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
  PickFile(txtEncryptedFile, "Velg fil som skal dekrypteres.", "Orv kryptert |*.orvlomre");
}

void THoved::btnFileToEncryptClick() {
  PickFile(txtFileToEncrypt, "Velg fil som skal krypteres.", "Alle filer |*.*");
}

void THoved::btnDecryptToFolderClick() {
  PickFolder(txtDecryptToFolder, "Velg mappe for dekryptert fil");
}

void THoved::btnEncryptToFolderClick() {
  PickFolder(txtEncryptToFolder, "Velg mappe for kryptert fil");
}

}  // namespace ui
