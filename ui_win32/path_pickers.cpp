// The system's open dialog as the file and the folder chooser.
#include "ui_win32/path_pickers.h"

#include <windows.h>
// What builds on windows.h comes after it.
#include <objbase.h>
#include <shobjidl.h>

#include "ui_win32/wide.h"

namespace ui_win32 {

namespace {

// Holds one reference to a COM object.
template <class T>
class ComRef {
 public:
  ComRef() = default;
  ~ComRef() {
    if (object_ != nullptr) {
      object_->Release();
    }
  }
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  T* operator->() const { return object_; }
  T* get() const { return object_; }
  T** out() { return &object_; }
  void** outVoid() { return reinterpret_cast<void**>(&object_); }

 private:
  T* object_ = nullptr;
};

// A text the shell allocated.
class ShellText {
 public:
  ~ShellText() { CoTaskMemFree(text_); }
  ShellText() = default;
  ShellText(const ShellText&) = delete;
  ShellText& operator=(const ShellText&) = delete;
  PWSTR* out() { return &text_; }
  PWSTR get() const { return text_; }

 private:
  PWSTR text_ = nullptr;
};

// Shows `dialog` with `options` added to those it must keep, in `folder`;
// the chosen item's file-system path, empty on Cancel or failure.
std::optional<std::string> Run(IFileOpenDialog& dialog, HWND owner, const std::string& title,
                               FILEOPENDIALOGOPTIONS options, const std::string& folder) {
  dialog.SetTitle(Widen(title).c_str());
  dialog.SetOptions(options | FOS_FORCEFILESYSTEM);
  ComRef<IShellItem> start;
  if (!folder.empty() && SUCCEEDED(SHCreateItemFromParsingName(Widen(folder).c_str(), nullptr,
                                                               IID_IShellItem, start.outVoid()))) {
    dialog.SetFolder(start.get());
  }
  if (FAILED(dialog.Show(owner))) {
    return std::nullopt;
  }
  ComRef<IShellItem> chosen;
  if (FAILED(dialog.GetResult(chosen.out()))) {
    return std::nullopt;
  }
  ShellText path;
  if (FAILED(chosen->GetDisplayName(SIGDN_FILESYSPATH, path.out()))) {
    return std::nullopt;
  }
  return Narrow(path.get());
}

}  // namespace

FileFilter SplitFilterPair(const std::string& filterPair) {
  const std::wstring wide = Widen(filterPair);
  const std::size_t bar = wide.find(L'|');
  if (bar == std::wstring::npos) {
    return {wide, L"*.*"};
  }
  return {wide.substr(0, bar), wide.substr(bar + 1)};
}

std::optional<std::string> ShellPathPickers::ChooseFile(const std::string& title,
                                                        const std::string& filterPair,
                                                        const std::string& startFolder) {
  ComRef<IFileOpenDialog> dialog;
  if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IFileOpenDialog, dialog.outVoid()))) {
    return std::nullopt;
  }
  const FileFilter filter = SplitFilterPair(filterPair);
  const COMDLG_FILTERSPEC spec{filter.name.c_str(), filter.pattern.c_str()};
  dialog->SetFileTypes(1, &spec);
  dialog->SetFileTypeIndex(1);
  // One option only: the file must exist (and one file is chosen).
  return Run(*dialog.get(), owner_, title, FOS_FILEMUSTEXIST, startFolder);
}

std::optional<std::string> ShellPathPickers::ChooseFolder(const std::string& title,
                                                          const std::string& selectedFolder) {
  ComRef<IFileOpenDialog> dialog;
  if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IFileOpenDialog, dialog.outVoid()))) {
    return std::nullopt;
  }
  return Run(*dialog.get(), owner_, title, FOS_PICKFOLDERS | FOS_PATHMUSTEXIST, selectedFolder);
}

}  // namespace ui_win32
