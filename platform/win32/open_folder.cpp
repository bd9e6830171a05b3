// A folder held open by its handle, without FILE_SHARE_DELETE, for creating,
// renaming and removing files in it.
#include "platform/open_folder.h"

#include <windows.h>

#include <cstddef>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "platform/win32/folder_entries.h"
#include "platform/win32/system_error.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/windows_names.h"

namespace platform {

namespace {

// Others may read, write, rename and remove the files this program opens
// in a folder, as on POSIX systems; only the folder itself is held.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Not in the headers for Windows 7: removal with POSIX semantics (the name
// goes at once, even while the file is open) that ignores the read-only
// attribute, which Windows 10 1809 and later know.
constexpr int kFileDispositionInfoEx = 21;
constexpr DWORD kDispositionDelete = 0x1;
constexpr DWORD kDispositionPosixSemantics = 0x2;
constexpr DWORD kDispositionIgnoreReadOnly = 0x10;

// Headers keep the handle as an integer (file_handle.h).
HANDLE AsHandle(NativeHandle handle) {
  return reinterpret_cast<HANDLE>(handle);  // NOLINT(performance-no-int-to-ptr)
}

bool IsPlainFolder(DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

// Closes the handle when it goes out of scope.
class HandleOwner {
 public:
  HandleOwner() = default;
  ~HandleOwner() { Reset(INVALID_HANDLE_VALUE); }
  HandleOwner(const HandleOwner&) = delete;
  HandleOwner& operator=(const HandleOwner&) = delete;
  HANDLE Get() const { return handle_; }
  void Reset(HANDLE handle) {
    if (handle_ != INVALID_HANDLE_VALUE) {
      ::CloseHandle(handle_);
    }
    handle_ = handle;
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// Opens the entry at `path` itself: a link is not followed, a folder opens
// too (for the caller to refuse where it wants a file).
HANDLE OpenEntry(const std::wstring& path, DWORD access) {
  return ::CreateFileW(path.c_str(), access | SYNCHRONIZE, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The attributes of an entry open with FILE_READ_ATTRIBUTES; 0 with the
// error set when they cannot be read.
DWORD AttributesOf(HANDLE handle) {
  FILE_BASIC_INFO info{};
  if (::GetFileInformationByHandleEx(handle, FileBasicInfo, &info, sizeof info) == 0) {
    return 0;
  }
  return info.FileAttributes;
}

// Opens the file or link at `path` itself for `access` into `out`, with its
// attributes; a folder is refused (EISDIR).
std::error_code OpenNonFolder(const std::wstring& path, DWORD access, HandleOwner& out,
                              DWORD& attributes) {
  out.Reset(OpenEntry(path, access | FILE_READ_ATTRIBUTES));
  if (out.Get() == INVALID_HANDLE_VALUE) {
    return LastWin32Error();
  }
  attributes = AttributesOf(out.Get());
  if (attributes == 0) {
    return LastWin32Error();
  }
  if (IsPlainFolder(attributes)) {
    return std::make_error_code(std::errc::is_a_directory);
  }
  return {};
}

bool SetAttributes(HANDLE handle, DWORD attributes) {
  FILE_BASIC_INFO info{};  // times of zero stay as they are
  info.FileAttributes = attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
  return ::SetFileInformationByHandle(handle, FileBasicInfo, &info, sizeof info) != 0;
}

// Every folder an OpenFolder holds, so that an interrupt can let go of them
// before it removes the folders the job made.
std::mutex& OpenFoldersMutex() {
  static std::mutex mutex;
  return mutex;
}
std::set<HANDLE>& OpenFolders() {
  static std::set<HANDLE> folders;
  return folders;
}

std::string JoinName(const std::string& folder, const std::string& name) {
  if (folder.empty()) {
    return name;
  }
  const char last = folder.back();
  // "C:" names the current folder of drive C, where "C:\name" would not.
  if (last == '\\' || last == '/' || (last == ':' && folder.size() == 2)) {
    return folder + name;
  }
  return folder + "\\" + name;
}

}  // namespace

std::wstring PathInFolder(const std::string& folderPath, const std::string& name) {
  return WidePath(JoinName(folderPath, name));
}

std::error_code RenameInFolder(const OpenFolder& folder, const std::string& from,
                               const std::string& to, bool replace) {
  HandleOwner file;
  DWORD attributes = 0;
  if (const std::error_code error =
          OpenNonFolder(PathInFolder(folder.Path(), from), DELETE, file, attributes)) {
    return error;
  }
  // SetFileInformationByHandle takes the new name as a path, as CreateFileW
  // does (a bare name would be taken in the current folder): the held
  // folder's path, which stays the folder's while it is held, made full.
  const std::wstring name = FullPath(PathInFolder(folder.Path(), to));
  std::vector<unsigned char> buffer(offsetof(FILE_RENAME_INFO, FileName) +
                                    (name.size() + 1) * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = replace ? TRUE : FALSE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
  std::memcpy(info->FileName, name.c_str(), (name.size() + 1) * sizeof(wchar_t));
  if (::SetFileInformationByHandle(file.Get(), FileRenameInfo, info,
                                   static_cast<DWORD>(buffer.size())) == 0) {
    return LastWin32Error();
  }
  return {};
}

std::error_code RemoveEntry(const std::wstring& path) {
  HandleOwner file;
  DWORD attributes = 0;
  if (const std::error_code error =
          OpenNonFolder(path, DELETE | FILE_WRITE_ATTRIBUTES, file, attributes)) {
    return error;
  }
  DWORD flags = kDispositionDelete | kDispositionPosixSemantics | kDispositionIgnoreReadOnly;
  if (::SetFileInformationByHandle(file.Get(),
                                   static_cast<FILE_INFO_BY_HANDLE_CLASS>(kFileDispositionInfoEx),
                                   &flags, sizeof flags) != 0) {
    return {};
  }
  // Older systems, and file systems without POSIX semantics, refuse that
  // (each with an error of its own): the name then goes when the last handle
  // to the file closes, and a read-only file cannot be removed until the
  // attribute is cleared (and set again if it still fails).
  const bool readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  if (readOnly && !SetAttributes(file.Get(), attributes & ~FILE_ATTRIBUTE_READONLY)) {
    return LastWin32Error();
  }
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  if (::SetFileInformationByHandle(file.Get(), FileDispositionInfo, &disposition,
                                   sizeof disposition) == 0) {
    const std::error_code error = LastWin32Error();
    if (readOnly) {
      SetAttributes(file.Get(), attributes);
    }
    return error;
  }
  return {};
}

void ReleaseOpenFoldersForGood() {
  // Never unlocked: a folder opened or closed from now on waits until the
  // process is gone.
  OpenFoldersMutex().lock();
  for (HANDLE folder : OpenFolders()) {
    ::CloseHandle(folder);
  }
}

// The folder's files are named by the path Windows itself made of `path`:
// a trailing blank or dot, which Windows drops from the last part of a path,
// would stay inside every longer path joined to it.
OpenFolder::OpenFolder(const std::string& path, Rights rights)
    : path_(path.empty() ? path : Narrow(FullPath(Widen(path)))) {
  // Without FILE_SHARE_DELETE nobody can rename or remove the folder while
  // it is held, so a name joined to its path stays inside it. A link to a
  // folder is followed, here only.
  const DWORD access = FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE |
                       (rights == Rights::Read ? FILE_LIST_DIRECTORY : 0);
  const std::lock_guard<std::mutex> lock(OpenFoldersMutex());
  HANDLE folder = ::CreateFileW(WidePath(path_).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) {
    throw EFileError(LastWin32Error(), "Cannot open folder " + path);
  }
  const DWORD attributes = AttributesOf(folder);
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    const std::error_code error =
        attributes == 0 ? LastWin32Error() : std::make_error_code(std::errc::not_a_directory);
    ::CloseHandle(folder);
    throw EFileError(error, "Cannot open folder " + path);
  }
  OpenFolders().insert(folder);
  handle_ = reinterpret_cast<NativeHandle>(folder);
}

OpenFolder::~OpenFolder() {
  const std::lock_guard<std::mutex> lock(OpenFoldersMutex());
  OpenFolders().erase(AsHandle(handle_));
  ::CloseHandle(AsHandle(handle_));
}

OpenFolder::Kind OpenFolder::KindOf(const std::string& name) const {
  // A name Windows would change or refuse reaches some other file, a
  // stream of one or a device, never a file of that name.
  const std::wstring wideName = Widen(name);
  if (!IsNameWindowsKeeps(wideName)) {
    return Kind::Other;
  }
  const std::wstring path = PathInFolder(path_, name);
  // The attributes of a link are its own: it is not followed.
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    return Kind::Missing;
  }
  // A short (8.3) name reaches the file of another, long name: what is
  // there is not the file `name` would be.
  const std::optional<std::wstring> listed = ListedNameAt(path);
  if (!listed || !IsSameNameToWindows(*listed, wideName)) {
    return Kind::Other;
  }
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return Kind::Link;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return Kind::Folder;
  }
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) {
    return Kind::Other;
  }
  return Kind::File;
}

bool OpenFolder::IsReadOnlyFile(const std::string& name) const {
  const DWORD attributes = ::GetFileAttributesW(PathInFolder(path_, name).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes &
          (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) == 0 &&
         (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

std::error_code OpenFolder::CreateExclusive(const std::string& name, File& out) const {
  // CREATE_NEW fails on any name that exists, a link included. Who may read
  // the file is the access list it inherits from the folder: Windows has no
  // mode to narrow it to the owner.
  HANDLE file = ::CreateFileW(PathInFolder(path_, name).c_str(), GENERIC_READ | GENERIC_WRITE,
                              kShareAll, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return LastWin32Error();
  }
  out = File(reinterpret_cast<NativeHandle>(file), JoinName(path_, name));
  return {};
}

// NTFS, FAT and exFAT take names of up to 255 UTF-16 units.
std::size_t OpenFolder::NameMax() const { return 255; }

std::size_t OpenFolder::NameLength(const std::string& name) { return Widen(name).size(); }

// Windows has no sticky folders: who may replace a file is its access list,
// which the rename itself checks.
bool OpenFolder::MayReplace(const std::string& /*name*/) const { return true; }

// NTFS writes renames to its journal; a folder held for reading cannot be
// flushed, and the file's own data were flushed before it was renamed.
void OpenFolder::SyncNames() const {}

std::error_code OpenFolder::RenameReplace(const std::string& from, const std::string& to) const {
  return RenameInFolder(*this, from, to, true);
}

std::error_code OpenFolder::Remove(const std::string& name) const {
  return RemoveEntry(PathInFolder(path_, name));
}

}  // namespace platform
