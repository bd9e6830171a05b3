// The main window: a decrypt group above an encrypt group, each with a file
// field, a folder field, pickers and a command. It restores its placement and
// paths on creation and saves them on closing.
#pragma once

#include <QStringList>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "crypto/crypt_component.h"
#include "jobs/job_result.h"
#include "jobs/window_drops.h"
#include "signin/settings_file.h"
#include "ui/path_pickers.h"
#include "ui/window_prompts.h"

class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace ui {

// The application title; it captions the window's plain messages.
inline constexpr const char* kApplicationTitle =
    QT_TRANSLATE_NOOP("ui::THoved", "Orv krypterings klient");

// What the window takes from outside. Everything left empty is the real
// thing: the settings file LocateSettings finds, message boxes, file
// dialogs, the desktop's file browser and the system clock.
struct HovedServices {
  std::string settingsPath;
  IWindowPrompts* prompts = nullptr;
  IPathPickers* pickers = nullptr;
  std::function<void(const std::string& folder)> openFolder;
  std::function<std::chrono::system_clock::time_point()> now;
  crypto::CryptFactory cryptFactory;
  // The command-line words after the program name.
  QStringList arguments;
};

class THoved : public QWidget {
  Q_OBJECT

 public:
  explicit THoved(HovedServices services = {}, QWidget* parent = nullptr);
  ~THoved() override;
  THoved(const THoved&) = delete;
  THoved& operator=(const THoved&) = delete;

  // Start-up hands over the password the gate accepted, before the window
  // is first shown.
  void SetPassword(const std::string& password) { FPassword = password; }

  // Restores placement and paths; runs while the window is being created.
  void FormCreate();
  // Runs once, when the window is first shown: with exactly one argument it
  // decrypts that container.
  void FormActivate();
  // Saves placement and paths. Raises signin::ESettingsWriteError.
  void FormClose();

  // True while a job runs.
  bool Busy() const { return busy_; }

  // Asks the running job to stop at its next progress report ("Avbryt", or
  // Escape). The job then removes what it wrote and says "Avbrutt.".
  void RequestCancel();

  QGroupBox* GroupBox1;
  QPushButton* btnEncrypt;
  QLineEdit* txtEncryptToFolder;
  QLabel* Label1;
  QLineEdit* txtFileToEncrypt;
  QLabel* Label2;
  QPushButton* btnFileToEncrypt;
  QPushButton* btnEncryptToFolder;
  QGroupBox* GroupBox2;
  QLabel* Label3;
  QLabel* Label4;
  QPushButton* btnDecrypt;
  QLineEdit* txtDecryptToFolder;
  QLineEdit* txtEncryptedFile;
  QPushButton* btnEncryptedFile;
  QPushButton* btnDecryptToFolder;
  QFileDialog* selectfolder;
  QProgressBar* progressBar;
  QPushButton* btnCancel;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // The fields and groups take drops through the window, so a drop on a
  // field replaces its text with a path instead of inserting a URL.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The buttons' handlers, connected to their clicks in the constructor.
  void btnEncryptClick();
  void btnDecryptClick();
  void btnEncryptedFileClick();
  void btnDecryptToFolderClick();
  void btnFileToEncryptClick();
  void btnEncryptToFolderClick();

  void BuildLayout();
  void EncryptCommand();
  void DecryptCommand();
  jobs::JobServices JobServicesForCommand();
  // Runs a command with both commands disabled and the progress bar shown;
  // an error that escapes it is shown and the window stays usable.
  void RunCommand(const std::function<void()>& command);
  // Disables the commands, fields and drops while a job runs; enables them
  // again and hides the progress bar when it is done.
  void SetBusy(bool busy);
  // Takes or refuses a drag or drop on the window, a group or a field of
  // `group`; a drop fills the field that fits.
  void HandleDrop(QDropEvent* event, jobs::DropGroup group);
  QLineEdit* FieldFor(jobs::DropField field) const;
  // Keeps the whole window on the free area of the screen it opens on.
  void FitOnScreen();
  QString ProgressText(std::uint64_t done, std::uint64_t total) const;
  void ShowProgress(std::uint64_t done, std::uint64_t total);
  void PickFile(QLineEdit* field, const std::string& title, const std::string& filterPair);
  void PickFolder(QLineEdit* field, const std::string& title);
  std::chrono::system_clock::time_point Now() const;
  // The settings file of this window: the one named in the services, or the
  // one LocateSettings finds.
  signin::SettingsFile SettingsFile() const;

  std::string FPassword;
  HovedServices services_;
  std::unique_ptr<IWindowPrompts> ownPrompts_;
  std::unique_ptr<IPathPickers> ownPickers_;
  bool activated_ = false;
  bool busy_ = false;
  bool cancelRequested_ = false;
  // Closing was asked for while a job ran: the window closes once it stopped.
  bool closeAfterJob_ = false;
  std::chrono::steady_clock::time_point jobStart_;
  // The last figures shown, shown again while the job waits.
  std::uint64_t lastDone_ = 0;
  std::uint64_t lastTotal_ = 0;
};

// "Orv Lomre" containers go to the decrypt group, every other file to the
// encrypt group.
bool IsContainerName(const QString& path);

}  // namespace ui
