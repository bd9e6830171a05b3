// What an open file does the same way on every system: its errors, what
// counts as a full disk, who owns the handle, and the reads built on Read().
#include "platform/file_handle.h"

#include <cerrno>
#include <utility>

namespace platform {

EFileError::EFileError(std::error_code code, const std::string& what)
    : std::system_error(code, what) {}

EFileError::EFileError(int errorNumber, const std::string& what)
    : EFileError(std::error_code(errorNumber, std::generic_category()), what) {}

bool IsNoRoom(const std::error_code& code) {
  // Windows' full-disk errors arrive as no_space_on_device.
  if (code == std::errc::no_space_on_device || code == std::errc::file_too_large) {
    return true;
  }
#ifdef EDQUOT
  return code == std::error_condition(EDQUOT, std::generic_category());
#else
  return false;
#endif
}

File::File(const std::string& path, Mode mode) {
  if (const std::error_code error = TryOpen(path, mode, *this)) {
    throw EFileError(error, "Cannot open file " + path);
  }
}

File::File(NativeHandle handle, std::string path) : handle_(handle), path_(std::move(path)) {}

File::~File() {
  if (handle_ != kNoHandle) {
    CloseNative(handle_);
  }
}

File::File(File&& other) noexcept
    : handle_(std::exchange(other.handle_, kNoHandle)), path_(std::move(other.path_)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (handle_ != kNoHandle) {
      CloseNative(handle_);
    }
    handle_ = std::exchange(other.handle_, kNoHandle);
    path_ = std::move(other.path_);
  }
  return *this;
}

void File::Close() {
  if (handle_ == kNoHandle) {
    return;
  }
  if (const std::error_code error = CloseNative(std::exchange(handle_, kNoHandle))) {
    throw EFileError(error, "Cannot write file " + path_);
  }
}

std::size_t File::ReadFull(void* buffer, std::size_t size) {
  auto* bytes = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    std::size_t n = Read(bytes + done, size - done);
    if (n == 0) {
      break;
    }
    done += n;
  }
  return done;
}

}  // namespace platform
