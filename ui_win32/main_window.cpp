// The main window in the Windows API: its controls, its layout, and the
// core's view.
#include "ui_win32/main_window.h"

#include <windows.h>
// What builds on windows.h comes after it.
#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "jobs/window_drops.h"
#include "ui_win32/main_layout.h"
#include "ui_win32/wide.h"
#include "ui_win32/win32_prompts.h"
#include "window/window_texts.h"

namespace ui_win32 {

namespace {

constexpr wchar_t kClassName[] = L"OrvLomreHoved";
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_CONTROLPARENT | WS_EX_ACCEPTFILES;
// A task posted from another thread; its lParam owns a std::function.
constexpr UINT kRunTask = WM_APP + 1;
// The window has been shown and painted for the first time.
constexpr UINT kFirstShown = WM_APP + 2;
constexpr UINT kDpiChanged = 0x02E0;  // WM_DPICHANGED, not in older headers
constexpr int kProgressSteps = 1000;
constexpr UINT kMarqueeMilliseconds = 30;

int ControlOfField(window::Field field) {
  switch (field) {
    case window::Field::FileToEncrypt:
      return kTxtFileToEncrypt;
    case window::Field::EncryptToFolder:
      return kTxtEncryptToFolder;
    case window::Field::EncryptedFile:
      return kTxtEncryptedFile;
    case window::Field::DecryptToFolder:
      return kTxtDecryptToFolder;
  }
  return kTxtEncryptedFile;
}

// A group box keeps what its controls tell their parent to itself: this
// hands their clicks and colour questions on to the window. The group's own
// procedure is kept in its user data.
LRESULT CALLBACK GroupProcedure(HWND group, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
      return SendMessageW(GetParent(group), message, wParam, lParam);
    case WM_ERASEBKGND: {
      // A group box draws only its frame and caption, and the window does
      // not paint under its children: the group paints its own face.
      RECT client{};
      GetClientRect(group, &client);
      // NOLINTNEXTLINE(performance-no-int-to-ptr): a message carries a handle
      FillRect(reinterpret_cast<HDC>(wParam), &client, GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    default:
      // NOLINTNEXTLINE(performance-no-int-to-ptr): a message carries a handle
      return CallWindowProcW(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(group, GWLP_USERDATA)),
                             group, message, wParam, lParam);
  }
}

void RegisterWindowClass() {
  static const ATOM atom = [] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszClassName = kClassName;
    // The program's icon, where the executable has one.
    windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(1));
    windowClass.hIconSm = static_cast<HICON>(LoadImageW(windowClass.hInstance, MAKEINTRESOURCEW(1),
                                                        IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                        GetSystemMetrics(SM_CYSMICON), 0));
    return RegisterClassExW(&windowClass);
  }();
  static_cast<void>(atom);
}

void DefaultOpenFolder(HWND owner, const std::string& folder) {
  // A failure is silent: the folder was only to be shown.
  ShellExecuteW(owner, L"open", Widen(folder).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace

MainWindow::MainWindow(MainWindowServices services) : services_(std::move(services)) {
  RegisterWindowClass();
  dpi_ = DpiOf(nullptr);
  const SIZE outer = OuterSize(Scaled(kDesignClientWidth, dpi_), Scaled(kDesignClientHeight, dpi_),
                               kStyle, kExStyle, dpi_);
  const HWND hwnd =
      CreateWindowExW(kExStyle, kClassName, Widen(window::kWindowTitle).c_str(), kStyle, 0, 0,
                      outer.cx, outer.cy, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (hwnd == nullptr) {
    throw std::runtime_error("Kan ikke lage vinduet");
  }
  hwnd_ = hwnd;
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MainWindow::Procedure));

  // The monitor the window opened on decides its scale.
  const int dpi = DpiOf(hwnd);
  if (dpi != dpi_) {
    dpi_ = dpi;
    const SIZE scaled = OuterSize(Scaled(kDesignClientWidth, dpi_),
                                  Scaled(kDesignClientHeight, dpi_), kStyle, kExStyle, dpi_);
    SetWindowPos(hwnd, nullptr, 0, 0, scaled.cx, scaled.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  fonts_ = std::make_unique<WindowFonts>(dpi_);
  CreateControls();
  ApplyFonts();
  Layout();
  savedFocus_ = Control(kBtnEncrypt);

  if (services_.prompts == nullptr) {
    ownPrompts_ = std::make_unique<Win32Prompts>(kApplicationTitle, [this] { return Handle(); });
    services_.prompts = ownPrompts_.get();
  }
  if (services_.pickers == nullptr) {
    ownPickers_ = std::make_unique<ShellPathPickers>(hwnd);
    services_.pickers = ownPickers_.get();
  }
  if (!services_.openFolder) {
    services_.openFolder = [this](const std::string& folder) {
      DefaultOpenFolder(Handle(), folder);
    };
  }

  window::WindowCoreServices coreServices;
  coreServices.settingsPath = services_.settingsPath;
  coreServices.now = services_.now;
  coreServices.cryptFactory = services_.cryptFactory;
  coreServices.arguments = services_.arguments;
  core_ = std::make_unique<window::WindowCore>(static_cast<window::IWindowView&>(*this),
                                               std::move(coreServices));
  core_->Restore();
}

MainWindow::~MainWindow() {
  core_.reset();
  if (const HWND hwnd = hwnd_.load()) {
    DestroyWindow(hwnd);
  }
}

void MainWindow::CreateControls() {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  for (const ControlSpec& spec : MainWindowControls()) {
    DWORD style = WS_CHILD | (spec.startsHidden ? 0U : WS_VISIBLE);
    DWORD exStyle = 0;
    const wchar_t* className = WC_BUTTONW;
    switch (spec.kind) {
      case ControlKind::GroupBox:
        style |= BS_GROUPBOX;
        // Tab and the arrow keys go into the group's controls.
        exStyle |= WS_EX_CONTROLPARENT;
        break;
      case ControlKind::Label:
        className = WC_STATICW;
        // One line, cut at its width, as the designed label is.
        style |= SS_LEFTNOWORDWRAP | SS_NOPREFIX;
        break;
      case ControlKind::Edit:
        className = WC_EDITW;
        style |= WS_TABSTOP | ES_AUTOHSCROLL;
        exStyle |= WS_EX_CLIENTEDGE;
        break;
      case ControlKind::Button:
        style |= WS_TABSTOP | BS_PUSHBUTTON;
        break;
      case ControlKind::Progress:
        className = PROGRESS_CLASSW;
        break;
    }
    const HWND parent = spec.parent == kNoParent ? Handle() : Control(spec.parent);
    const HWND control =
        CreateWindowExW(exStyle, className, Widen(spec.text).c_str(), style, spec.design.left,
                        spec.design.top, spec.design.width, spec.design.height, parent,
                        // NOLINTNEXTLINE(performance-no-int-to-ptr): a message carries a handle
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(spec.id)), instance, nullptr);
    if (control == nullptr) {
      throw std::runtime_error(std::string("Kan ikke lage ") + spec.name);
    }
    controls_.emplace_back(spec.id, control);
    if (spec.kind == ControlKind::GroupBox) {
      SetWindowLongPtrW(control, GWLP_USERDATA, GetWindowLongPtrW(control, GWLP_WNDPROC));
      SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&GroupProcedure));
    } else if (spec.kind == ControlKind::Edit) {
      // No length limit beyond the system's own.
      SendMessageW(control, EM_SETLIMITTEXT, 0, 0);
    }
  }
  SendMessageW(Control(kProgressBar), PBM_SETRANGE32, 0, kProgressSteps);
}

HWND MainWindow::Control(int id) const {
  for (const auto& [controlId, control] : controls_) {
    if (controlId == id) {
      return control;
    }
  }
  return nullptr;
}

void MainWindow::ApplyFonts() {
  // Only the group captions are bold: every control has the regular font.
  for (const ControlSpec& spec : MainWindowControls()) {
    const HFONT font = spec.kind == ControlKind::GroupBox ? fonts_->Bold() : fonts_->Regular();
    SendMessageW(Control(spec.id), WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  }
}

void MainWindow::Layout() {
  RECT client{};
  GetClientRect(Handle(), &client);
  std::vector<std::pair<int, int>> parentWidths{{kNoParent, client.right - client.left}};
  for (const ControlSpec& spec : MainWindowControls()) {
    const auto parent =
        std::find_if(parentWidths.begin(), parentWidths.end(),
                     [&spec](const auto& entry) { return entry.first == spec.parent; });
    const LayoutRect placed = PlaceControl(spec, dpi_, parent->second);
    SetWindowPos(Control(spec.id), nullptr, placed.left, placed.top, placed.width, placed.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    if (spec.kind == ControlKind::GroupBox) {
      parentWidths.emplace_back(spec.id, placed.width);
    }
  }
}

void MainWindow::ChangeDpi(int dpi, const RECT& suggested) {
  dpi_ = dpi;
  fonts_ = std::make_unique<WindowFonts>(dpi_);
  ApplyFonts();
  SetWindowPos(Handle(), nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  Layout();
}

void MainWindow::Show(int how) {
  ShowWindow(Handle(), how);
  UpdateWindow(Handle());
}

LRESULT CALLBACK MainWindow::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // NOLINTNEXTLINE(performance-no-int-to-ptr): a message carries a handle
  auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self == nullptr) {
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  return self->OnMessage(message, wParam, lParam);
}

void MainWindow::Guarded(const std::function<void()>& action) {
  // Nothing may unwind through the system's frames: an error is shown here,
  // as an application's error box would show it, and the window goes on.
  try {
    action();
  } catch (const std::exception& error) {
    services_.prompts->ShowError(error.what());
  } catch (...) {
    services_.prompts->ShowError("Ukjent feil");
  }
}

LRESULT MainWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  const HWND hwnd = Handle();
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED) {
        Command(LOWORD(wParam));
      }
      return 0;
    case WM_CTLCOLORSTATIC: {
      // NOLINTNEXTLINE(performance-no-int-to-ptr): a message carries a handle
      const auto dc = reinterpret_cast<HDC>(wParam);
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_SIZE:
      if (wParam != SIZE_MINIMIZED) {
        Layout();
      }
      return 0;
    case kDpiChanged:
      // NOLINTNEXTLINE(performance-no-int-to-ptr): a message carries a handle
      ChangeDpi(LOWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
      return 0;
    case WM_ACTIVATE:
      // As a dialog does: the focus leaves with the window and comes back
      // to the same control.
      if (LOWORD(wParam) == WA_INACTIVE) {
        const HWND focus = GetFocus();
        if (focus != nullptr && IsChild(hwnd, focus)) {
          savedFocus_ = focus;
        }
      } else if (savedFocus_ != nullptr && IsWindowEnabled(savedFocus_)) {
        SetFocus(savedFocus_);
      } else {
        // While a job has the controls disabled, keys go to the window.
        SetFocus(hwnd);
      }
      return 0;
    case WM_SHOWWINDOW:
      if (wParam != FALSE && !shown_) {
        shown_ = true;
        // After the window has been painted, so a message sits on top of it.
        PostMessageW(hwnd, kFirstShown, 0, 0);
      }
      break;
    case kFirstShown:
      Guarded([this] { core_->Activate(); });
      return 0;
    case kRunTask: {
      const std::unique_ptr<std::function<void()>> task(
          // NOLINTNEXTLINE(performance-no-int-to-ptr): a message carries a handle
          reinterpret_cast<std::function<void()>*>(lParam));
      Guarded(*task);
      return 0;
    }
    case WM_DROPFILES:
      TakeDrop(wParam);
      return 0;
    case WM_CLOSE:
      if (core_->CloseRequested()) {
        DestroyWindow(hwnd);
      }
      return 0;
    case WM_NCDESTROY: {
      hwnd_ = nullptr;
      // Tasks still queued are dropped with the window. PeekMessage hands
      // out WM_QUIT whatever its filter says, so one met here is posted
      // again for the loop that waits for it; the program's own quit comes
      // after the drain for the same reason.
      bool quit = services_.endsProgram;
      int exitCode = 0;
      MSG pending;
      while (PeekMessageW(&pending, hwnd, kRunTask, kRunTask, PM_REMOVE)) {
        if (pending.message == WM_QUIT) {
          quit = true;
          exitCode = static_cast<int>(pending.wParam);
          break;
        }
        // NOLINTNEXTLINE(performance-no-int-to-ptr): a message carries a handle
        delete reinterpret_cast<std::function<void()>*>(pending.lParam);
      }
      if (quit) {
        PostQuitMessage(exitCode);
      }
      break;
    }
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

void MainWindow::Command(int id) {
  switch (id) {
    case kBtnEncrypt:
      Guarded([this] { core_->Encrypt(); });
      break;
    case kBtnDecrypt:
      Guarded([this] { core_->Decrypt(); });
      break;
    case kBtnEncryptedFile:
      Guarded([this] { core_->PickEncryptedFile(); });
      break;
    case kBtnDecryptToFolder:
      Guarded([this] { core_->PickDecryptToFolder(); });
      break;
    case kBtnFileToEncrypt:
      Guarded([this] { core_->PickFileToEncrypt(); });
      break;
    case kBtnEncryptToFolder:
      Guarded([this] { core_->PickEncryptToFolder(); });
      break;
    case kBtnCancel:
    case IDCANCEL:  // Escape
      core_->RequestCancel();
      break;
    default:
      break;
  }
}

void MainWindow::TakeDrop(WPARAM dropParameter) {
  // NOLINTNEXTLINE(performance-no-int-to-ptr): a message carries a handle
  const auto drop = reinterpret_cast<HDROP>(dropParameter);
  std::vector<std::string> paths;
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    const UINT length = DragQueryFileW(drop, i, nullptr, 0);
    std::wstring path(length + 1, L'\0');
    DragQueryFileW(drop, i, path.data(), length + 1);
    path.resize(length);
    paths.push_back(Narrow(path));
  }
  POINT point{};
  DragQueryPoint(drop, &point);
  DragFinish(drop);
  jobs::DropGroup group = jobs::DropGroup::None;
  for (const auto& [id, dropGroup] : {std::pair{kGroupBox2, jobs::DropGroup::Decrypt},
                                      std::pair{kGroupBox1, jobs::DropGroup::Encrypt}}) {
    RECT rect{};
    GetWindowRect(Control(id), &rect);
    MapWindowPoints(HWND_DESKTOP, Handle(), reinterpret_cast<POINT*>(&rect), 2);
    if (PtInRect(&rect, point)) {
      group = dropGroup;
    }
  }
  Guarded([&] { core_->Drop(paths, true, group, true); });
}

std::string MainWindow::FieldText(window::Field field) const {
  return WindowText(Control(ControlOfField(field)));
}

void MainWindow::SetFieldText(window::Field field, const std::string& text) {
  SetWindowText(Control(ControlOfField(field)), text);
}

window::Placement MainWindow::WindowPlacement() const {
  RECT rect{};
  GetWindowRect(Handle(), &rect);
  return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

void MainWindow::SetWindowPlacement(const window::Placement& placement) {
  SetWindowPos(Handle(), nullptr, placement.left, placement.top, placement.width, placement.height,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void MainWindow::SetInputEnabled(bool enabled) {
  const HWND focus = GetFocus();
  if (!enabled && focus != nullptr && IsChild(Handle(), focus)) {
    savedFocus_ = focus;
    // Keys go to the window meanwhile, where Escape asks the job to stop.
    SetFocus(Handle());
  }
  for (const ControlSpec& spec : MainWindowControls()) {
    if (spec.id == kGroupBox1 || spec.id == kGroupBox2 || spec.parent == kGroupBox1 ||
        spec.parent == kGroupBox2) {
      EnableWindow(Control(spec.id), enabled ? TRUE : FALSE);
    }
  }
  if (enabled && savedFocus_ != nullptr && GetActiveWindow() == Handle()) {
    SetFocus(savedFocus_);
  }
}

void MainWindow::SetCancelEnabled(bool enabled) {
  EnableWindow(Control(kBtnCancel), enabled ? TRUE : FALSE);
}

void MainWindow::ShowProgress(const window::ProgressReport& report) {
  const HWND bar = Control(kProgressBar);
  if (!IsWindowVisible(bar)) {
    ShowWindow(bar, SW_SHOWNA);
    ShowWindow(Control(kProgressText), SW_SHOWNA);
    ShowWindow(Control(kBtnCancel), SW_SHOWNA);
    if (GetActiveWindow() == Handle()) {
      SetFocus(Control(kBtnCancel));
    }
  }
  // The text first: whoever follows the value sees the text that goes with it.
  SetWindowText(Control(kProgressText), report.text);
  const LONG_PTR style = GetWindowLongPtrW(bar, GWL_STYLE);
  if (report.total == 0) {
    if ((style & PBS_MARQUEE) == 0) {
      SetWindowLongPtrW(bar, GWL_STYLE, style | PBS_MARQUEE);
      SendMessageW(bar, PBM_SETMARQUEE, TRUE, kMarqueeMilliseconds);
    }
    return;
  }
  if ((style & PBS_MARQUEE) != 0) {
    SendMessageW(bar, PBM_SETMARQUEE, FALSE, 0);
    SetWindowLongPtrW(bar, GWL_STYLE, style & ~static_cast<LONG_PTR>(PBS_MARQUEE));
  }
  const auto position = std::min(report.done, report.total) * kProgressSteps / report.total;
  SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

void MainWindow::HideProgress() {
  for (const int id : {kProgressBar, kProgressText, kBtnCancel}) {
    ShowWindow(Control(id), SW_HIDE);
  }
  SendMessageW(Control(kProgressBar), PBM_SETPOS, 0, 0);
}

std::optional<std::string> MainWindow::PickFile(const std::string& title,
                                                const std::string& filterPair,
                                                const std::string& startFolder) {
  return services_.pickers->ChooseFile(title, filterPair, startFolder);
}

std::optional<std::string> MainWindow::PickFolder(const std::string& title,
                                                  const std::string& selectedFolder) {
  return services_.pickers->ChooseFolder(title, selectedFolder);
}

void MainWindow::OpenFolder(const std::string& folder) { services_.openFolder(folder); }

void MainWindow::CloseWindow() { PostMessageW(Handle(), WM_CLOSE, 0, 0); }

void MainWindow::PostToWindow(std::function<void()> task) {
  auto boxed = std::make_unique<std::function<void()>>(std::move(task));
  const HWND hwnd = hwnd_.load();
  // A window that is gone drops the task.
  if (hwnd != nullptr &&
      PostMessageW(hwnd, kRunTask, 0, reinterpret_cast<LPARAM>(boxed.get())) != FALSE) {
    static_cast<void>(boxed.release());
  }
}

}  // namespace ui_win32
