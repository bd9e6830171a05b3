// Throwaway stand-ins for units another branch brings, only as far as this
// branch's tests need them; removed when the branches are merged.
#include <windows.h>

#include <cerrno>
#include <utility>

#include "platform/file_handle.h"
#include "platform/file_system.h"

namespace platform {

namespace {

// Holds a native handle in an object that closes it, builds the exception for failed file calls,
// and splits paths at their last separator. kNoHandle marks a File that owns nothing: the
// destructor, Close and both moves test or set it, so ownership passes on and a handle is closed
// once.
void CloseNative(NativeHandle handle) {
  ::CloseHandle(reinterpret_cast<HANDLE>(handle));  // NOLINT(performance-no-int-to-ptr)
}

}  // namespace

EFileError::EFileError(std::error_code code, const std::string& what)
    : std::system_error(code, what) {}

EFileError::EFileError(int errorNumber, const std::string& what)
    : std::system_error(errorNumber, std::generic_category(), what) {}

File::File(NativeHandle handle, std::string path) : handle_(handle), path_(std::move(path)) {}

File::~File() {
  if (handle_ != kNoHandle) {
    CloseNative(handle_);
  }
}

File::File(File&& other) noexcept : handle_(other.handle_), path_(std::move(other.path_)) {
  other.handle_ = kNoHandle;
}

File& File::operator=(File&& other) noexcept {
  // A move onto itself would otherwise close the handle and then forget it.
  if (this != &other) {
    if (handle_ != kNoHandle) {
      CloseNative(handle_);
    }
    handle_ = other.handle_;
    path_ = std::move(other.path_);
    other.handle_ = kNoHandle;
  }
  return *this;
}

void File::Close() {
  if (handle_ != kNoHandle) {
    CloseNative(handle_);
    handle_ = kNoHandle;
  }
}

void File::Sync() { throw EFileError(ENOSYS, "Cannot sync " + path_); }

std::string FileNamePart(const std::string& path) {
  const auto pos = path.find_last_of("\\/");
  return pos == std::string::npos ? path : path.substr(pos + 1);
}

std::string FolderPart(const std::string& path) {
  const auto pos = path.find_last_of("\\/");
  // The separator stays with the folder, so both parts join back to the path: "a/b.txt" gives "a/"
  // here and "b.txt" from FileNamePart.
  return pos == std::string::npos ? std::string() : path.substr(0, pos + 1);
}

}  // namespace platform
