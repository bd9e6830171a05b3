// What the window core needs of a window, whatever toolkit draws it: the
// four fields, the window's placement, enabling the controls while a job
// runs, the progress bar, the message boxes, the file and folder pickers,
// the desktop's file browser, and a way to run work on the window's thread.
// A view holds no rules of its own: it hands its clicks, drops and closing
// to the core (window_core.h) and does what the core tells it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "jobs/progress_figures.h"
#include "window/window_prompts.h"

namespace window {

// The four fields, in the order the settings file remembers them.
enum class Field { FileToEncrypt, EncryptToFolder, EncryptedFile, DecryptToFolder };

// The window's outer position and size on the screen, in pixels.
struct Placement {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Placement&) const = default;
};

// Where a running job stands, for the progress bar: `done` of `total` bytes
// (0: not known), the figures and the text the bar shows.
struct ProgressReport {
  std::uint64_t done = 0;
  std::uint64_t total = 0;
  jobs::ProgressFigures figures;
  std::string text;
};

// Every call but PostToWindow comes on the window's thread.
class IWindowView {
 public:
  virtual ~IWindowView() = default;

  virtual std::string FieldText(Field field) const = 0;
  virtual void SetFieldText(Field field, const std::string& text) = 0;

  virtual Placement WindowPlacement() const = 0;
  virtual void SetWindowPlacement(const Placement& placement) = 0;

  // False while a job runs: the fields, pickers, commands and drops take
  // nothing, since the job reads what it was given and the current folder.
  virtual void SetInputEnabled(bool enabled) = 0;
  // The stop button ("Avbryt"): enabled while a job runs until a stop was
  // asked for.
  virtual void SetCancelEnabled(bool enabled) = 0;
  // Shows the bar and the stop button at the first report, the focus on the
  // stop button; each report after it moves the bar and its text.
  virtual void ShowProgress(const ProgressReport& report) = 0;
  virtual void HideProgress() = 0;

  // The message boxes, shown over the window.
  virtual IWindowPrompts& Prompts() = 0;
  // One existing file, starting in `startFolder`; `filterPair` is a display
  // text and a pattern joined by "|" ("Alle filer |*.*"). Empty on Cancel.
  virtual std::optional<std::string> PickFile(const std::string& title,
                                              const std::string& filterPair,
                                              const std::string& startFolder) = 0;
  // A folder, with `selectedFolder` (ending in a separator) preselected; the
  // picker can make a new folder. Empty on Cancel.
  virtual std::optional<std::string> PickFolder(const std::string& title,
                                                const std::string& selectedFolder) = 0;
  // Shows `folder` in the desktop's file browser; a failure is silent.
  virtual void OpenFolder(const std::string& folder) = 0;
  // Closes the window as the user's close would (the core is asked again).
  virtual void CloseWindow() = 0;

  // Called from any thread: runs `task` on the window's thread, after the
  // tasks posted before it, from the window's event loop (a queued call in
  // Qt, a posted message in the Windows API). A window that is gone drops
  // it.
  virtual void PostToWindow(std::function<void()> task) = 0;
};

}  // namespace window
