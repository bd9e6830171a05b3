// An owned file handle on Windows: open, read, write, seek, close.
#include "platform/file_handle.h"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "platform/file_system.h"
#include "platform/fresh_name.h"
#include "platform/win32/file_facts.h"
#include "platform/win32/system_error.h"
#include "platform/win32/wide_text.h"

namespace platform {

namespace {

// Everyone may read, write, rename and delete alongside us, as on a POSIX
// system: the interrupt cleanup deletes a temporary file that is still
// open, a commit renames it, and a reader never blocks a writer.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The most one ReadFile or WriteFile call is given.
constexpr std::size_t kMaxTransfer = 1u << 30;

NativeHandle FromHandle(HANDLE handle) { return reinterpret_cast<NativeHandle>(handle); }

std::error_code OpenUnnamed(const std::string& folder, HANDLE& out) {
  const std::string where = folder.empty() ? std::string(".") : folder;
  return WithFreshName([&](const std::string& name) -> std::optional<std::error_code> {
    // Windows deletes the file when its last handle closes, also when the
    // process dies.
    out = ::CreateFileW(WidePath(JoinPath(where, name)).c_str(), GENERIC_READ | GENERIC_WRITE,
                        kShareAll, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    const std::error_code error =
        out == INVALID_HANDLE_VALUE ? LastWin32Error() : std::error_code();
    if (error == std::errc::file_exists) {
      return std::nullopt;
    }
    return error;
  });
}

}  // namespace

std::error_code File::CloseNative(NativeHandle handle) {
  return ::CloseHandle(ToHandle(handle)) ? std::error_code() : LastWin32Error();
}

std::error_code File::TryOpen(const std::string& path, Mode mode, File& out) {
  HANDLE handle = INVALID_HANDLE_VALUE;
  if (mode == Mode::UnnamedInFolder) {
    if (const std::error_code error = OpenUnnamed(path, handle)) {
      return error;
    }
    out = File(FromHandle(handle), path);
    return {};
  }
  DWORD access = GENERIC_READ;
  DWORD disposition = OPEN_EXISTING;
  if (mode == Mode::ReadWrite) {
    access = GENERIC_READ | GENERIC_WRITE;
  } else if (mode == Mode::CreateExclusive) {
    // CREATE_NEW fails on anything at the name, a link included: it never
    // creates a file where a link points.
    access = GENERIC_READ | GENERIC_WRITE;
    disposition = CREATE_NEW;
  }
  const std::wstring wide = WidePath(path);
  handle = path.empty() ? INVALID_HANDLE_VALUE
                        : ::CreateFileW(wide.c_str(), access, kShareAll, nullptr, disposition,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const std::error_code error = path.empty()
                                      ? std::make_error_code(std::errc::no_such_file_or_directory)
                                      : LastWin32Error();
    // A folder does not open as a file; say so as a POSIX system does.
    const DWORD attributes =
        path.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(wide.c_str());
    if (error == std::errc::permission_denied && disposition == OPEN_EXISTING &&
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return std::make_error_code(std::errc::is_a_directory);
    }
    return error;
  }
  out = File(FromHandle(handle), path);
  return {};
}

std::size_t File::Read(void* buffer, std::size_t size) {
  DWORD done = 0;
  if (!::ReadFile(ToHandle(handle_), buffer, static_cast<DWORD>(std::min(size, kMaxTransfer)),
                  &done, nullptr)) {
    const DWORD error = ::GetLastError();
    // A pipe whose writer has gone is at its end.
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) {
      return 0;
    }
    throw EFileError(Win32Error(error), "Cannot read file " + path_);
  }
  return done;
}

std::size_t File::Write(const void* buffer, std::size_t size) {
  const auto* bytes = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    DWORD written = 0;
    const BOOL ok =
        ::WriteFile(ToHandle(handle_), bytes + done,
                    static_cast<DWORD>(std::min(size - done, kMaxTransfer)), &written, nullptr);
    const std::error_code error = ok ? std::error_code() : LastWin32Error();
    done += written;
    if (ok && written > 0) {
      continue;
    }
    // A full disk (or quota) ends the write short, as ENOSPC does elsewhere.
    if (ok || IsNoRoom(error)) {
      shortWrite_ = ok ? std::make_error_code(std::errc::no_space_on_device) : error;
      break;
    }
    throw EFileError(error, "Cannot write file " + path_);
  }
  return done;
}

std::size_t File::ReadFullAt(void* buffer, std::size_t size, std::uint64_t offset) {
  auto* bytes = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    OVERLAPPED at{};
    const std::uint64_t from = offset + done;
    at.Offset = static_cast<DWORD>(from & 0xFFFFFFFFU);
    at.OffsetHigh = static_cast<DWORD>(from >> 32);
    DWORD n = 0;
    if (!::ReadFile(ToHandle(handle_), bytes + done,
                    static_cast<DWORD>(std::min(size - done, kMaxTransfer)), &n, &at)) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_HANDLE_EOF) {
        break;
      }
      throw EFileError(Win32Error(error), "Cannot read file " + path_);
    }
    if (n == 0) {
      break;
    }
    done += n;
  }
  return done;
}

void File::Seek(std::uint64_t offset) {
  LARGE_INTEGER to{};
  to.QuadPart = static_cast<LONGLONG>(offset);
  if (!::SetFilePointerEx(ToHandle(handle_), to, nullptr, FILE_BEGIN)) {
    throw EFileError(LastWin32Error(), "Cannot seek in file " + path_);
  }
}

std::uint64_t File::Position() const {
  LARGE_INTEGER zero{};
  LARGE_INTEGER at{};
  if (!::SetFilePointerEx(ToHandle(handle_), zero, &at, FILE_CURRENT)) {
    throw EFileError(LastWin32Error(), "Cannot seek in file " + path_);
  }
  return static_cast<std::uint64_t>(at.QuadPart);
}

std::uint64_t File::Size() const {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(ToHandle(handle_), &size)) {
    throw EFileError(LastWin32Error(), "Cannot examine file " + path_);
  }
  return static_cast<std::uint64_t>(size.QuadPart);
}

bool File::SetLastWriteSeconds(std::int64_t unixSeconds) {
  const std::optional<FILETIME> time = ToFileTime(unixSeconds);
  return time && ::SetFileTime(ToHandle(handle_), nullptr, &*time, &*time) != 0;
}

void File::Truncate(std::uint64_t size) {
  // By handle, so the file position stays where it was.
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  if (!::SetFileInformationByHandle(ToHandle(handle_), FileEndOfFileInfo, &end, sizeof end)) {
    throw EFileError(LastWin32Error(), "Cannot write file " + path_);
  }
}

void File::Sync() {
  if (!::FlushFileBuffers(ToHandle(handle_))) {
    throw EFileError(LastWin32Error(), "Cannot write file " + path_);
  }
}

// Windows writes a file's cached pages out on its own and has no call that
// starts or awaits it for a range short of FlushFileBuffers, which Sync makes.
void File::StartWriteback(std::uint64_t, std::uint64_t) noexcept {}

void File::WaitWriteback(std::uint64_t, std::uint64_t) {}

}  // namespace platform
