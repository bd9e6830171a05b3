// The main window in Qt: a decrypt group above an encrypt group, each with a
// file field, a folder field, pickers and a command, and the progress bar
// with its stop button. It draws the window core (window/window_core.h),
// which decides what the window does, and hands it its clicks, drops, keys
// and closing.
#pragma once

#include <QStringList>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "crypto/crypt_component.h"
#include "jobs/window_drops.h"
#include "ui/path_pickers.h"
#include "window/window_core.h"
#include "window/window_view.h"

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
  window::IWindowPrompts* prompts = nullptr;
  IPathPickers* pickers = nullptr;
  std::function<void(const std::string& folder)> openFolder;
  std::function<std::chrono::system_clock::time_point()> now;
  crypto::CryptFactory cryptFactory;
  // The command-line words after the program name.
  QStringList arguments;
};

class THoved : public QWidget, private window::IWindowView {
  Q_OBJECT

 public:
  explicit THoved(HovedServices services = {}, QWidget* parent = nullptr);
  ~THoved() override;
  THoved(const THoved&) = delete;
  THoved& operator=(const THoved&) = delete;

  // Start-up hands over the password the gate accepted, before the window
  // is first shown.
  void SetPassword(const std::string& password) { core_->SetPassword(password); }

  // Restores placement and paths; runs while the window is being created.
  void FormCreate();
  // Runs once, when the window is first shown: with exactly one argument it
  // decrypts that container.
  void FormActivate();
  // Saves placement and paths. Raises signin::ESettingsWriteError.
  void FormClose();

  // True while a job runs (on a thread of its own: the window goes on taking
  // events meanwhile).
  bool Busy() const { return core_->Busy(); }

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

  // What the core asks of its view.
  std::string FieldText(window::Field field) const override;
  void SetFieldText(window::Field field, const std::string& text) override;
  window::Placement WindowPlacement() const override;
  void SetWindowPlacement(const window::Placement& placement) override;
  void SetInputEnabled(bool enabled) override;
  void SetCancelEnabled(bool enabled) override;
  void ShowProgress(const window::ProgressReport& report) override;
  void HideProgress() override;
  window::IWindowPrompts& Prompts() override { return *services_.prompts; }
  std::optional<std::string> PickFile(const std::string& title, const std::string& filterPair,
                                      const std::string& startFolder) override;
  std::optional<std::string> PickFolder(const std::string& title,
                                        const std::string& selectedFolder) override;
  void OpenFolder(const std::string& folder) override;
  void CloseWindow() override;
  void PostToWindow(std::function<void()> task) override;

  void BuildLayout();
  QLineEdit* FieldEdit(window::Field field) const;
  // Takes or refuses a drag or drop on the window, a group or a field of
  // `group`; the core decides what a drop fills.
  void HandleDrop(QDropEvent* event, jobs::DropGroup group);
  // Keeps the whole window on the free area of the screen it opens on.
  void FitOnScreen();

  HovedServices services_;
  std::unique_ptr<window::IWindowPrompts> ownPrompts_;
  std::unique_ptr<IPathPickers> ownPickers_;
  std::unique_ptr<window::WindowCore> core_;
  bool shown_ = false;
};

}  // namespace ui
