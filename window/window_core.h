// What the main window does, without a window toolkit: it restores and saves
// the four fields and the placement, decrypts the one container it was
// started with, opens the pickers where their fields point, runs the two
// commands with their checks and questions on a thread of their own while
// the window shows their progress, takes drops and asks before closing
// under a running job. A view (window_view.h) draws it: the Qt window in
// ui/, and any other face over the same core.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "crypto/crypt_component.h"
#include "jobs/window_commands.h"
#include "jobs/window_drops.h"
#include "signin/settings_file.h"
#include "window/posted_prompts.h"
#include "window/window_view.h"

namespace window {

// What the core takes from outside besides the view. Everything left empty
// is the real thing: the settings file LocateSettings finds, the system
// clock and the OpenSSL cipher component.
struct WindowCoreServices {
  std::string settingsPath;
  jobs::Clock now;
  crypto::CryptFactory cryptFactory;
  // The command-line words after the program name.
  std::vector<std::string> arguments;
};

class WindowCore {
 public:
  // Made and used on the window's thread; `view` outlives it.
  WindowCore(IWindowView& view, WindowCoreServices services);
  // A job still running is stopped and waited for; its questions are
  // answered No without a box.
  ~WindowCore();
  WindowCore(const WindowCore&) = delete;
  WindowCore& operator=(const WindowCore&) = delete;

  // The password the gate accepted, before the window is first shown.
  void SetPassword(const std::string& password) { password_ = password; }

  // Restores placement and fields from the settings file, each key applied
  // before the next is read; while the window is being created.
  void Restore();
  // When the window is first shown (later calls do nothing): with exactly
  // one argument, that container goes into "Kryptert fil" and is decrypted.
  void Activate();
  // Saves placement and fields. Raises signin::ESettingsWriteError.
  void Save();
  // The user closes the window. While a job runs: asks whether to stop it,
  // and on Yes stops it and closes the window once it has stopped; false,
  // the window stays. Otherwise saves, shows an error saving met, and says
  // true: the window closes.
  bool CloseRequested();

  // The two commands. Each reads its fields now, disables the window and
  // runs its checks and job on a thread of its own; the decrypt shows the
  // folder when its job ran to its end. Nothing while a job runs.
  void Encrypt();
  void Decrypt();

  // The four pickers: each opens where its field points and fills it on OK.
  void PickEncryptedFile();
  void PickFileToEncrypt();
  void PickDecryptToFolder();
  void PickEncryptToFolder();

  // A drag or drop of `localPaths` over `group` (jobs/window_drops.h): true
  // when it would fill a field; with `take`, fills it. Nothing while a job
  // runs.
  bool Drop(const std::vector<std::string>& localPaths, bool onlyLocal, jobs::DropGroup group,
            bool take);

  // Asks the running job to stop at its next progress report ("Avbryt",
  // Escape). The job removes what it wrote and says "Avbrutt.".
  void RequestCancel();

  // True while a job runs.
  bool Busy() const { return busy_; }

 private:
  // What a job's thread hands back to the window's.
  struct JobEnd {
    bool openFolder = false;
    std::exception_ptr failure;
  };
  struct Shared;

  signin::SettingsFile SettingsFile() const;
  std::chrono::system_clock::time_point Now() const;
  void PickFile(Field field, const char* title, const char* filterPair);
  void PickFolder(Field field, const char* title);
  // Runs `work` on a job thread with the window disabled; `folder` is shown
  // afterwards when `work` says so.
  void StartJob(std::function<bool(const jobs::JobServices&)> work, std::string folder);
  void FinishJob(const JobEnd& end, const std::string& folder);
  jobs::JobServices ServicesForJob();
  // Called on the job's thread: the window's thread shows the latest
  // figures soon, once for any number of calls before it does. A `fresh`
  // report first waits until the bar shows the one before it, so the job
  // runs at most one report ahead of what the person sees: a stop asked for
  // at a figure on the bar takes effect at the next report.
  void PostProgress(std::uint64_t done, std::uint64_t total, bool fresh);
  void ShowLatestProgress();
  void SetBusy(bool busy);

  IWindowView& view_;
  WindowCoreServices services_;
  std::string password_;
  PostedPrompts jobPrompts_;
  std::shared_ptr<Shared> shared_;
  std::thread worker_;
  bool activated_ = false;
  bool busy_ = false;
  bool closeAfterJob_ = false;
  std::atomic<bool> cancelRequested_{false};
  std::chrono::steady_clock::time_point jobStart_;
  // The latest figures the job reported, for the window's thread.
  std::mutex progressMutex_;
  std::uint64_t latestDone_ = 0;
  std::uint64_t latestTotal_ = 0;
  bool progressPosted_ = false;
  // The core goes: a job waiting for the bar waits no longer.
  bool progressStopped_ = false;
  std::condition_variable progressShown_;
};

}  // namespace window
