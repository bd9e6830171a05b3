// The main window in the Windows API: a decrypt group above an encrypt
// group, each with a file field, a folder field, pickers and a command, and
// under them the progress bar with its stop button. It draws the window core
// (window/window_core.h), which decides what the window does, and hands it
// its clicks, drops, keys and closing. The layout is the designed one
// (main_layout.h), scaled for the monitor the window is on.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crypto/crypt_component.h"
#include "jobs/window_commands.h"
#include "ui_win32/path_pickers.h"
#include "ui_win32/screen_dpi.h"
#include "window/window_core.h"
#include "window/window_view.h"

namespace ui_win32 {

// The application title; it captions the window's plain messages.
inline constexpr const char* kApplicationTitle = "Orv krypterings klient";

// What the window takes from outside. Everything left empty is the real
// thing: the settings file LocateSettings finds, message boxes, the system's
// open dialogs, the shell's "open" and the system clock.
struct MainWindowServices {
  std::string settingsPath;
  window::IWindowPrompts* prompts = nullptr;
  IPathPickers* pickers = nullptr;
  std::function<void(const std::string& folder)> openFolder;
  jobs::Clock now;
  crypto::CryptFactory cryptFactory;
  // The command-line words after the program name.
  std::vector<std::string> arguments;
  // The window is the program's: closing it ends the message loop.
  bool endsProgram = false;
};

class MainWindow : private window::IWindowView {
 public:
  // Creates the window, hidden, and restores placement and paths. Needs COM
  // and the common controls initialised on this thread.
  explicit MainWindow(MainWindowServices services = {});
  // The core goes first: it waits for a running job, which may still post
  // to this window.
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Start-up hands over the password the gate accepted, before the window
  // is first shown.
  void SetPassword(const std::string& password) { core_->SetPassword(password); }
  // Shows the window; the first showing decrypts a container given as the
  // one argument, once the window has been painted.
  void Show(int how);

  HWND Handle() const { return hwnd_.load(); }
  // The control of that id (main_layout.h), or null.
  HWND Control(int id) const;
  // The scale the window is laid out at.
  int Dpi() const { return dpi_; }
  // True while a job runs (on a thread of its own: the window goes on taking
  // messages meanwhile).
  bool Busy() const { return core_ != nullptr && core_->Busy(); }

 private:
  static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void Command(int id);
  void CreateControls();
  void ApplyFonts();
  void Layout();
  void ChangeDpi(int dpi, const RECT& suggested);
  // `drop` is the HDROP of WM_DROPFILES.
  void TakeDrop(WPARAM drop);
  // Runs what the core was asked to do; an error it raises is shown and the
  // window stays usable.
  void Guarded(const std::function<void()>& action);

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

  MainWindowServices services_;
  std::atomic<HWND> hwnd_{nullptr};
  std::vector<std::pair<int, HWND>> controls_;
  int dpi_ = 96;
  std::unique_ptr<WindowFonts> fonts_;
  std::unique_ptr<window::IWindowPrompts> ownPrompts_;
  std::unique_ptr<IPathPickers> ownPickers_;
  std::unique_ptr<window::WindowCore> core_;
  bool shown_ = false;
  // The control that has the focus while the window is not active, or while
  // a job has the controls disabled.
  HWND savedFocus_ = nullptr;
};

}  // namespace ui_win32
