// Looking at files through handles opened for their attributes only.
#include "platform/win32/file_facts.h"

#include <vector>

#include "platform/win32/wide_text.h"

namespace platform {

namespace {

// FILETIME's ticks per second, and its count at 1970-01-01 00:00 UTC.
constexpr std::int64_t kTicksPerSecond = 10'000'000;
constexpr std::int64_t kUnixEpochTicks = 116'444'736'000'000'000;

}  // namespace

AttributeHandle::AttributeHandle(const std::string& path, bool followLinks) {
  // The handle stays invalid, so IsOpen() is false, and the error set here gives callers a reason
  // in GetLastError() although no system call was made.
  if (path.empty()) {
    ::SetLastError(ERROR_PATH_NOT_FOUND);
    return;
  }
  // Backup semantics let a folder open; no access right beyond the
  // attributes, so no share mode of another opener is in the way.
  DWORD flags = FILE_FLAG_BACKUP_SEMANTICS;
  // Without this flag CreateFileW opens what the link leads to, and LinkTagAt could not read the
  // link's own tag.
  if (!followLinks) {
    flags |= FILE_FLAG_OPEN_REPARSE_POINT;
  }
  handle_ = ::CreateFileW(WidePath(path).c_str(), FILE_READ_ATTRIBUTES,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, flags, nullptr);
}

AttributeHandle::~AttributeHandle() {
  if (handle_ != INVALID_HANDLE_VALUE) {
    ::CloseHandle(handle_);
  }
}

std::optional<FileFacts> DescribeHandle(HANDLE handle) {
  if (handle == INVALID_HANDLE_VALUE) {
    return std::nullopt;
  }
  FileFacts facts;
  const DWORD type = ::GetFileType(handle);
  // GetFileType returns FILE_TYPE_UNKNOWN both on failure and for a type it cannot name; only the
  // last error tells them apart.
  if (type == FILE_TYPE_UNKNOWN && ::GetLastError() != NO_ERROR) {
    return std::nullopt;
  }
  // A pipe or console still yields a result, with `disk` false and the other fields at their
  // defaults, so IsRegular() is false for it.
  if (type != FILE_TYPE_DISK) {
    return facts;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle, &info)) {
    return std::nullopt;
  }
  facts.disk = true;
  facts.attributes = info.dwFileAttributes;
  // The halves are widened before the shift: high 1 and low 5 give 4,294,967,301 bytes.
  facts.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  facts.lastWrite = FromFileTime(info.ftLastWriteTime);
  facts.id = {info.dwVolumeSerialNumber,
              (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  return facts;
}

std::optional<FileFacts> DescribePath(const std::string& path) {
  const AttributeHandle handle(path, true);
  return handle.IsOpen() ? DescribeHandle(handle.Get()) : std::nullopt;
}

DWORD LinkTagAt(const std::string& path) {
  if (path.empty()) {
    return 0;
  }
  // This call does not follow links, so an ordinary file is ruled out here without opening a
  // handle.
  const DWORD attributes = ::GetFileAttributesW(WidePath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return 0;
  }
  const AttributeHandle handle(path, false);
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!handle.IsOpen() ||
      !::GetFileInformationByHandleEx(handle.Get(), FileAttributeTagInfo, &tag, sizeof tag)) {
    return 0;
  }
  // Other reparse points also give 0, so IsLink() does not count them as links.
  return tag.ReparseTag == IO_REPARSE_TAG_SYMLINK || tag.ReparseTag == IO_REPARSE_TAG_MOUNT_POINT
             ? tag.ReparseTag
             : 0;
}

std::string FinalPath(HANDLE handle) {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length =
        ::GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                    FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) {
      return {};
    }
    // On success the length leaves out the terminating zero; when the buffer is too small it is
    // the size needed, zero included, hence the resize and another try.
    if (length < buffer.size()) {
      std::wstring path(buffer.data(), length);
      // "\\?\UNC\server\share" and "\\?\C:\": the prefix only lifts the
      // length limit.
      if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) {
        // Eight characters go and two backslashes return. This prefix is tested first because the
        // shorter one below matches it too.
        path = L"\\\\" + path.substr(8);
      } else if (path.rfind(L"\\\\?\\", 0) == 0) {
        path = path.substr(4);
      }
      return Narrow(path);
    }
    buffer.resize(length);
  }
}

FileTime FromFileTime(const FILETIME& time) {
  const auto ticks = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
  std::int64_t since = ticks - kUnixEpochTicks;
  std::int64_t seconds = since / kTicksPerSecond;
  std::int64_t rest = since % kTicksPerSecond;
  // Division truncates toward zero, so times before 1970 need a borrow to keep the fraction
  // positive: one tick before the epoch becomes second -1 and 9,999,999 ticks, or 999,999,900 ns.
  if (rest < 0) {
    --seconds;
    rest += kTicksPerSecond;
  }
  return FileTime{seconds, rest * 100};
}

std::optional<FILETIME> ToFileTime(std::int64_t unixSeconds) {
  // The lower bound, -11,644,473,600, is the start of 1601, tick 0; the upper one keeps the
  // multiplication and addition below from overflowing.
  constexpr std::int64_t kMin = -kUnixEpochTicks / kTicksPerSecond;
  constexpr std::int64_t kMax = (INT64_MAX - kUnixEpochTicks) / kTicksPerSecond;
  if (unixSeconds < kMin || unixSeconds > kMax) {
    return std::nullopt;
  }
  const auto ticks = static_cast<std::uint64_t>(unixSeconds * kTicksPerSecond + kUnixEpochTicks);
  FILETIME time{};
  time.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
  time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return time;
}

}  // namespace platform
