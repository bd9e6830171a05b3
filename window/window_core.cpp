// The main window's behaviour, drawn by any view.
#include "window/window_core.h"

#include <array>
#include <utility>

#include "jobs/progress_figures.h"
#include "platform/file_system.h"
#include "platform/thread_start.h"
#include "signin/settings_location.h"
#include "window/picker_start.h"
#include "window/progress_text.h"
#include "window/window_texts.h"

namespace window {

namespace {

// The four fields the settings file remembers, under their keys, in the
// order they are written.
struct RememberedField {
  const char* key;
  Field field;
};
constexpr std::array<RememberedField, 4> kRememberedFields = {{
    {"FileToEncrypt", Field::FileToEncrypt},
    {"EncryptToFolder", Field::EncryptToFolder},
    {"EncryptedFile", Field::EncryptedFile},
    {"DecryptToFolder", Field::DecryptToFolder},
}};

// DropField::None yields no field, which makes Drop refuse the paths.
std::optional<Field> FieldOfDrop(jobs::DropField field) {
  switch (field) {
    case jobs::DropField::EncryptedFile:
      return Field::EncryptedFile;
    case jobs::DropField::DecryptToFolder:
      return Field::DecryptToFolder;
    case jobs::DropField::FileToEncrypt:
      return Field::FileToEncrypt;
    case jobs::DropField::EncryptToFolder:
      return Field::EncryptToFolder;
    case jobs::DropField::None:
      break;
  }
  return std::nullopt;
}

}  // namespace

// Lets a task posted to the window's thread find out whether the core it
// was posted for is still there: both live on that thread.
struct WindowCore::Shared {
  // The core holds the owning pointer and tasks hold weak ones, so lock() fails once the core is
  // destroyed. As both happen on one thread, the core cannot vanish between lock() and the call.
  WindowCore* core;
};

// Must run on the window's thread, because jobPrompts_ takes the constructing thread for the one
// that shows boxes.
WindowCore::WindowCore(IWindowView& view, WindowCoreServices services)
    : view_(view),
      services_(std::move(services)),
      jobPrompts_(view),
      shared_(std::make_shared<Shared>(Shared{this})) {}

// The worker may be waiting for this very thread, to answer a question or to show progress. Both
// waits are released before the join, which would otherwise never return; the cancel flag is
// raised first so that the job finds it when it goes on.
WindowCore::~WindowCore() {
  if (worker_.joinable()) {
    cancelRequested_ = true;
    jobPrompts_.Abandon();
    {
      const std::lock_guard<std::mutex> lock(progressMutex_);
      // Set under the mutex, so that a worker that has just tested its wait condition and is about
      // to sleep cannot miss the notification.
      progressStopped_ = true;
      progressShown_.notify_all();
    }
    worker_.join();
  }
}

signin::SettingsFile WindowCore::SettingsFile() const {
  if (!services_.settingsPath.empty()) {
    return signin::SettingsFile(services_.settingsPath);
  }
  const signin::SettingsLocation location = signin::LocateSettings();
  return signin::SettingsFile(location.windowFile, location.windowFileKind);
}

std::chrono::system_clock::time_point WindowCore::Now() const {
  return services_.now ? services_.now() : std::chrono::system_clock::now();
}

// Each value is applied and the placement read back before the next one, so whatever the view
// adjusts is the starting point for the rest. A missing key falls back to the current value:
// without "Width" the window keeps the width it has.
void WindowCore::Restore() {
  const signin::SettingsFile settings = SettingsFile();
  const char* section = signin::kPlacementSection;
  Placement placement = view_.WindowPlacement();
  placement.top = settings.ReadInteger(section, "Top", placement.top);
  view_.SetWindowPlacement(placement);
  placement = view_.WindowPlacement();
  placement.left = settings.ReadInteger(section, "Left", placement.left);
  view_.SetWindowPlacement(placement);
  placement = view_.WindowPlacement();
  placement.width = settings.ReadInteger(section, "Width", placement.width);
  view_.SetWindowPlacement(placement);
  placement = view_.WindowPlacement();
  placement.height = settings.ReadInteger(section, "Height", placement.height);
  view_.SetWindowPlacement(placement);

  for (const RememberedField& remembered : kRememberedFields) {
    view_.SetFieldText(remembered.field,
                       settings.ReadString(signin::kLastUsedPathsSection, remembered.key, ""));
  }
}

// Counterpart of Restore with the same sections and keys; a key changed in one must change in the
// other. A failure to write leaves as an exception, which CloseRequested reports.
void WindowCore::Save() {
  signin::SettingsFile settings = SettingsFile();
  const char* section = signin::kPlacementSection;
  const Placement placement = view_.WindowPlacement();
  settings.WriteInteger(section, "Top", placement.top);
  settings.WriteInteger(section, "Left", placement.left);
  settings.WriteInteger(section, "Width", placement.width);
  settings.WriteInteger(section, "Height", placement.height);
  for (const RememberedField& remembered : kRememberedFields) {
    settings.WriteString(signin::kLastUsedPathsSection, remembered.key,
                         view_.FieldText(remembered.field));
  }
  settings.Save();
}

void WindowCore::Activate() {
  if (activated_) {
    return;
  }
  // Raised before anything else, so a later activation, even one arriving during Decrypt, cannot
  // start the job again.
  activated_ = true;
  // One argument is taken as the encrypted file and decrypted at once into the folder its field
  // holds; none, or two and more, start nothing.
  if (services_.arguments.size() != 1) {
    return;
  }
  view_.SetFieldText(Field::EncryptedFile, services_.arguments.front());
  Decrypt();
}

// Returns whether the window may close now. While a job runs the answer is false, even after a
// Yes, and once a stop is requested the question is not repeated.
bool WindowCore::CloseRequested() {
  IWindowPrompts& prompts = view_.Prompts();
  if (busy_) {
    // The job still uses the window: it closes once the job has stopped, if
    // the user wants it stopped.
    if (!cancelRequested_ && prompts.SystemMessageBox(kCloseDuringJob, kWindowTitle,
                                                      interfaces::MessageButtons::YesNo) ==
                                 interfaces::MessageAnswer::Yes) {
      // Read by FinishJob, which closes the window after the worker has been joined.
      closeAfterJob_ = true;
      RequestCancel();
    }
    return false;
  }
  try {
    Save();
  } catch (const signin::ESettingsWriteError& error) {
    // Shown once; the window closes all the same, so it can always be closed.
    prompts.ShowError(kCannotWriteSettings + error.path());
  } catch (const std::exception& error) {
    prompts.ShowError(error.what());
  }
  return true;
}

// Only raises a flag that the job polls through its services, so the job goes on until its next
// check. The next SetBusy lowers the flag again.
void WindowCore::RequestCancel() {
  if (!busy_) {
    return;
  }
  cancelRequested_ = true;
  view_.SetCancelEnabled(false);
}

// With `take` false it only tells whether the paths would be accepted and leaves the field alone;
// the result is the same either way.
bool WindowCore::Drop(const std::vector<std::string>& localPaths, bool onlyLocal,
                      jobs::DropGroup group, bool take) {
  if (busy_) {
    return false;
  }
  const std::optional<Field> field = FieldOfDrop(jobs::FieldForDrop(localPaths, onlyLocal, group));
  if (!field) {
    return false;
  }
  if (take) {
    view_.SetFieldText(*field, localPaths.front());
  }
  return true;
}

// On Cancel both the field and the current folder stay as they were.
void WindowCore::PickFile(Field field, const char* title, const char* filterPair) {
  if (busy_) {
    return;
  }
  const std::optional<std::string> chosen =
      view_.PickFile(title, filterPair, FilePickerStart(view_.FieldText(field)));
  if (!chosen) {
    return;
  }
  view_.SetFieldText(field, *chosen);
  // As with the system's open dialog, the chosen file's folder becomes the
  // current folder, the fall-back start of every picker.
  const std::string folder = platform::WithoutTrailingSeparator(platform::FolderPart(*chosen));
  // A chosen name without a folder part leaves the current folder unchanged.
  if (!folder.empty()) {
    platform::SetCurrentFolder(folder);
  }
}

void WindowCore::PickFolder(Field field, const char* title) {
  if (busy_) {
    return;
  }
  const std::optional<std::string> chosen =
      view_.PickFolder(title, FolderPickerStart(view_.FieldText(field)));
  if (chosen) {
    view_.SetFieldText(field, *chosen);
  }
}

void WindowCore::PickEncryptedFile() {
  PickFile(Field::EncryptedFile, kEncryptedFileTitle, kEncryptedFileFilter);
}

void WindowCore::PickFileToEncrypt() {
  PickFile(Field::FileToEncrypt, kFileToEncryptTitle, kFileToEncryptFilter);
}

void WindowCore::PickDecryptToFolder() {
  PickFolder(Field::DecryptToFolder, kDecryptToFolderTitle);
}

void WindowCore::PickEncryptToFolder() {
  PickFolder(Field::EncryptToFolder, kEncryptToFolderTitle);
}

// The fields are read here, on the window's thread, and copied into the job, so the worker needs
// no access to the view's controls. The job returns false, so FinishJob opens no folder and the
// empty one passed along is not used.
void WindowCore::Encrypt() {
  const std::string file = view_.FieldText(Field::FileToEncrypt);
  const std::string folder = view_.FieldText(Field::EncryptToFolder);
  StartJob(
      [this, file, folder](const jobs::JobServices& services) {
        jobs::RunEncryptCommand(password_, file, folder, jobPrompts_, services,
                                [this] { return Now(); });
        return false;
      },
      {});
}

// The result of RunDecryptCommand decides whether FinishJob opens `folder`. Capturing `this` works
// because the destructor joins the worker before the members go.
void WindowCore::Decrypt() {
  const std::string container = view_.FieldText(Field::EncryptedFile);
  const std::string folder = view_.FieldText(Field::DecryptToFolder);
  StartJob(
      [this, container, folder](const jobs::JobServices& services) {
        // Whatever the job reported, the user gets to see the folder.
        return jobs::RunDecryptCommand(password_, container, folder, jobPrompts_, services);
      },
      folder);
}

// Called at both ends of a job. At the start it must run before the thread exists, since later it
// could wipe out a stop request or the first figures. Zeroing those keeps an early waiting tick
// from showing the previous job's numbers.
void WindowCore::SetBusy(bool busy) {
  busy_ = busy;
  cancelRequested_ = false;
  jobStart_ = std::chrono::steady_clock::now();
  {
    const std::lock_guard<std::mutex> lock(progressMutex_);
    latestDone_ = 0;
    latestTotal_ = 0;
  }
  view_.SetInputEnabled(!busy);
  view_.SetCancelEnabled(busy);
  if (!busy) {
    view_.HideProgress();
  }
}

// The callbacks run off the window's thread: they touch only the atomic cancel flag and what
// progressMutex_ guards, and reach the view by posting.
jobs::JobServices WindowCore::ServicesForJob() {
  jobs::JobServices services;
  services.cryptFactory = services_.cryptFactory;
  services.progress = [this](std::uint64_t done, std::uint64_t total) {
    PostProgress(done, total, true);
  };
  services.cancelRequested = [this] { return cancelRequested_.load(); };
  // While the job waits for the disk the bar's figures go on with the clock.
  services.waiting = [this] { PostProgress(0, 0, false); };
  return services;
}

// Keeps at most one progress task queued. If 10 of 100 is posted and not yet shown, a report of 20
// waits for it, while a waiting tick returns at once. A tick after it was shown posts 10 of 100
// again, now with more time elapsed.
void WindowCore::PostProgress(std::uint64_t done, std::uint64_t total, bool fresh) {
  {
    std::unique_lock<std::mutex> lock(progressMutex_);
    if (fresh) {
      progressShown_.wait(lock, [this] { return !progressPosted_ || progressStopped_; });
      latestDone_ = done;
      latestTotal_ = total;
    }
    // Also reached by a fresh report that was woken by the destructor with a task still queued; a
    // second one must not follow.
    if (progressPosted_) {
      return;
    }
    // Raised before posting, because the task lowers it and may run at once. The mutex is released
    // first, since that task takes it too.
    progressPosted_ = true;
  }
  const std::weak_ptr<Shared> shared = shared_;
  view_.PostToWindow([shared] {
    if (const auto alive = shared.lock()) {
      alive->core->ShowLatestProgress();
    }
  });
}

void WindowCore::ShowLatestProgress() {
  ProgressReport report;
  {
    const std::lock_guard<std::mutex> lock(progressMutex_);
    report.done = latestDone_;
    report.total = latestTotal_;
  }
  // A task that arrives when no job runs draws nothing, but still lowers the flag below; otherwise
  // the next job's first report would wait forever.
  if (busy_) {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - jobStart_).count();
    report.figures = jobs::FiguresOf(report.done, report.total, seconds);
    report.text = ProgressText(report.figures);
    view_.ShowProgress(report);
  }
  // Only now may the job go on past its next report: what the person did
  // while this was shown (a stop) is seen there.
  const std::lock_guard<std::mutex> lock(progressMutex_);
  progressPosted_ = false;
  progressShown_.notify_all();
}

// Runs one job at a time: `work` on a thread of its own, then FinishJob on the window's thread.
// FinishJob joins worker_ before busy_ falls, so worker_ is free whenever a new job gets past the
// check.
void WindowCore::StartJob(std::function<bool(const jobs::JobServices&)> work, std::string folder) {
  if (busy_) {
    return;
  }
  SetBusy(true);
  const jobs::JobServices services = ServicesForJob();
  const std::weak_ptr<Shared> shared = shared_;
  IWindowView* view = &view_;
  try {
    worker_ = platform::StartThread(
        [work = std::move(work), services, shared, view, folder = std::move(folder)] {
          JobEnd end;
          try {
            end.openFolder = work(services);
          } catch (...) {
            // An exception leaving the thread's function would end the process, so it travels to
            // FinishJob inside `end`.
            end.failure = std::current_exception();
          }
          // The worker's last act, which keeps the join in FinishJob short.
          view->PostToWindow([shared, end, folder] {
            if (const auto alive = shared.lock()) {
              alive->core->FinishJob(end, folder);
            }
          });
        });
  } catch (const platform::EThreadStart& failure) {
    // No thread means no FinishJob, so the window is unlocked here.
    SetBusy(false);
    view_.Prompts().ShowError(failure.what());
  }
}

void WindowCore::FinishJob(const JobEnd& end, const std::string& folder) {
  if (worker_.joinable()) {
    worker_.join();
  }
  // A failure that is not a std::exception has no text to show. It is held back until the window
  // is unlocked and then thrown on to the caller.
  std::exception_ptr unknown;
  if (end.failure) {
    try {
      std::rethrow_exception(end.failure);
    } catch (const std::exception& error) {
      // The error ended the command where it stood; the window stays usable.
      view_.HideProgress();
      view_.Prompts().ShowError(error.what());
    } catch (...) {
      unknown = std::current_exception();
    }
  } else if (end.openFolder) {
    view_.OpenFolder(folder);
  }
  // Comes after the error box, which handles window messages while open: with busy_ still set, no
  // second job can start behind it.
  SetBusy(false);
  if (unknown) {
    std::rethrow_exception(unknown);
  }
  if (closeAfterJob_) {
    // Lowered before closing so that the request is used once. By now busy_ is false, so a
    // CloseRequested that follows saves the settings and agrees.
    closeAfterJob_ = false;
    view_.CloseWindow();
  }
}

}  // namespace window
