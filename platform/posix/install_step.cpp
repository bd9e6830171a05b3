// Files swapped into place, with the old ones kept until the end.
#include "platform/install_step.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/last_error.h"
#include "platform/posix/descriptor.h"
#include "platform/random_number.h"

namespace platform {

namespace {

// Tries before giving up when the name at a target keeps changing under us,
// or a backup name is taken.
constexpr int kAttempts = 64;

// The file system (or the kernel) does not know the flag.
bool Unsupported(const std::error_code& error) {
  return error == std::errc::invalid_argument || error == std::errc::function_not_supported ||
         error == std::errc::not_supported;
}

}  // namespace

InstallStep::InstallStep(OpenFolder& folder, bool refuseExchange)
    : folder_(folder), refuseExchange_(refuseExchange) {}

InstallStep::~InstallStep() { Undo(); }

std::error_code InstallStep::Place(const std::string& from, const std::string& to) {
  const int fd = Fd(folder_.Handle());
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    struct stat at {};
    if (::fstatat(fd, to.c_str(), &at, AT_SYMLINK_NOFOLLOW) == 0) {
      if (S_ISDIR(at.st_mode)) {
        return std::make_error_code(std::errc::is_a_directory);
      }
      if (!refuseExchange_) {
        const std::error_code error = Swap(from, to);
        if (!error) {
          return {};
        }
        if (error == std::errc::no_such_file_or_directory) {
          continue;  // the target went in the meantime
        }
        if (!Unsupported(error)) {
          return error;
        }
        refuseExchange_ = true;
      }
      const std::error_code error = BackUpAndReplace(from, to);
      if (error == std::errc::no_such_file_or_directory) {
        continue;
      }
      return error;
    }
    if (!refuseExchange_) {
      if (::renameat2(fd, from.c_str(), fd, to.c_str(), RENAME_NOREPLACE) == 0) {
        placed_.push_back({How::Added, from, to, {}});
        return {};
      }
      const std::error_code error = LastError();
      if (error == std::errc::file_exists) {
        continue;  // the target came in the meantime
      }
      if (!Unsupported(error)) {
        return error;
      }
      refuseExchange_ = true;
    }
    // A hard link never replaces what is there.
    if (::linkat(fd, from.c_str(), fd, to.c_str(), 0) == 0) {
      placed_.push_back({How::Linked, from, to, {}});
      return {};
    }
    const std::error_code error = LastError();
    if (error != std::errc::file_exists) {
      return error;
    }
  }
  return std::make_error_code(std::errc::device_or_resource_busy);
}

std::error_code InstallStep::Swap(const std::string& from, const std::string& to) {
  const int fd = Fd(folder_.Handle());
  if (::renameat2(fd, from.c_str(), fd, to.c_str(), RENAME_EXCHANGE) != 0) {
    return LastError();
  }
  // A folder put at the target after it was looked at is put back, not
  // taken as an old file to remove.
  struct stat out {};
  if (::fstatat(fd, from.c_str(), &out, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(out.st_mode)) {
    ::renameat2(fd, from.c_str(), fd, to.c_str(), RENAME_EXCHANGE);
    return std::make_error_code(std::errc::is_a_directory);
  }
  placed_.push_back({How::Swapped, from, to, {}});
  return {};
}

std::error_code InstallStep::BackUpAndReplace(const std::string& from, const std::string& to) {
  const int fd = Fd(folder_.Handle());
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::string backup = TemporaryFileName();
    // The old file (or link) gets a second name; the rename then replaces
    // only the first.
    if (::linkat(fd, to.c_str(), fd, backup.c_str(), 0) != 0) {
      const std::error_code error = LastError();
      if (error == std::errc::file_exists) {
        continue;
      }
      return error;
    }
    if (::renameat(fd, from.c_str(), fd, to.c_str()) != 0) {
      const std::error_code error = LastError();
      ::unlinkat(fd, backup.c_str(), 0);
      return error;
    }
    placed_.push_back({How::BackedUp, from, to, std::move(backup)});
    return {};
  }
  return std::make_error_code(std::errc::file_exists);
}

void InstallStep::Commit() {
  const int fd = Fd(folder_.Handle());
  for (const auto& placed : placed_) {
    switch (placed.how) {
      case How::Swapped:
      case How::Linked:
        ::unlinkat(fd, placed.from.c_str(), 0);
        break;
      case How::BackedUp:
        ::unlinkat(fd, placed.backup.c_str(), 0);
        break;
      case How::Added:
        break;
    }
  }
  placed_.clear();
}

void InstallStep::Undo() {
  const int fd = Fd(folder_.Handle());
  for (auto it = placed_.rbegin(); it != placed_.rend(); ++it) {
    switch (it->how) {
      case How::Swapped:
        ::renameat2(fd, it->from.c_str(), fd, it->to.c_str(), RENAME_EXCHANGE);
        break;
      case How::Added:
        ::renameat(fd, it->to.c_str(), fd, it->from.c_str());
        break;
      case How::BackedUp:
        // The new file goes; the old one is back under its name.
        ::renameat(fd, it->backup.c_str(), fd, it->to.c_str());
        break;
      case How::Linked:
        ::unlinkat(fd, it->to.c_str(), 0);
        break;
    }
  }
  placed_.clear();
}

}  // namespace platform
