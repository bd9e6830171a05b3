// Files swapped into place, with the old ones kept until the end.
#include "platform/install_step.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "platform/fresh_name.h"
#include "platform/posix/descriptor.h"
#include "platform/posix/last_error.h"
#include "platform/posix/replace_rules.h"
#include "platform/random_number.h"

namespace platform {

namespace {

// Tries before giving up when the name at a target keeps changing under us.
constexpr int kAttempts = 64;

// The target changed between the look and the swap: look again.
const std::error_code kLookAgain = std::make_error_code(std::errc::resource_unavailable_try_again);

// The file system (or the kernel) does not know the flag.
bool Unsupported(const std::error_code& error) {
  return error == std::errc::invalid_argument || error == std::errc::function_not_supported ||
         error == std::errc::not_supported;
}

FileId IdOf(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// The job's own file, opened again by its name without following a link or
// waiting on a FIFO, and only when it is still the file the job made: a name
// that another user swapped meanwhile is refused, never followed.
std::error_code OpenStaged(int folder, const InstallStep::Staged& staged, File& out,
                           struct stat& made) {
  int fd = -1;
  do {
    fd = ::openat(folder, staged.name.c_str(),
                  O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    return LastError();
  }
  File file(fd, staged.name);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || IdOf(st) != staged.id) {
    return std::make_error_code(std::errc::device_or_resource_busy);
  }
  out = std::move(file);
  made = st;
  return {};
}

// Gives the job's file what it takes over from `target` (nothing there:
// null), on its descriptor.
// `current` is what the file's owner and mode are now; it follows what this
// call changes, so a call that has nothing to change makes no call at all.
std::error_code Finish(const File& file, const InstallStep::Staged& staged,
                       const struct stat& folder, const struct stat* target, struct stat& current) {
  const int fd = Fd(file.Handle());
  mode_t mode = staged.ownerOnly ? (S_IRUSR | S_IWUSR) : ModeInPlaceOf(target);
  if (target != nullptr && S_ISREG(target->st_mode) && !staged.ownerOnly) {
    const bool sameOwner = target->st_uid == current.st_uid && target->st_gid == current.st_gid;
    if (sameOwner) {
      // Nothing to hand over.
    } else if (KeepsOwnerOf(folder, *target)) {
      if (::fchown(fd, target->st_uid, target->st_gid) != 0) {
        return LastError();
      }
      current.st_uid = target->st_uid;
      current.st_gid = target->st_gid;
      current.st_mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);  // as chown clears them
    } else if (target->st_uid == EffectiveUser()) {
      // The caller's own file keeps its group where the caller may give it.
      if (::fchown(fd, static_cast<uid_t>(-1), target->st_gid) == 0) {
        current.st_gid = target->st_gid;
        current.st_mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
      }
    }
  }
  if (staged.readOnly) {
    mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  }
  if ((current.st_mode & 07777) != mode) {
    if (::fchmod(fd, mode) != 0) {
      return LastError();
    }
    current.st_mode = (current.st_mode & ~static_cast<mode_t>(07777)) | mode;
  }
  return {};
}

// Back to the owner and mode the file had before Finish(), for a file that
// was not put in place.
void Restore(const File& file, const struct stat& made) {
  const int fd = Fd(file.Handle());
  (void)!::fchmod(fd, made.st_mode & 07777);
  (void)!::fchown(fd, made.st_uid, made.st_gid);
  (void)!::fchmod(fd, made.st_mode & 07777);
}

}  // namespace

struct InstallStep::State {
  enum class How : std::uint8_t {
    Swapped,   // `from` holds the old file
    Added,     // `to` was free; `from` is free now
    BackedUp,  // the next backup holds the old file; `from` is free
    Linked,    // `to` was free; `from` and `to` name the new file
  };

  // `seen` is what was at the target when the swap was decided: only that
  // file may go out.
  std::error_code Swap(const std::string& from, const std::string& to, const FileId& seen);
  std::error_code BackUpAndReplace(const std::string& from, const std::string& to,
                                   const FileId& seen);
  void Note(How how, const std::string& from, const std::string& to) {
    hows.push_back(how);
    if (!recall) {
      names.emplace_back(from, to);
    }
  }
  // The names the `placed`-th file was given.
  void NamesOf(std::size_t placed, std::string& from, std::string& to) const {
    if (recall) {
      recall(placed, from, to);
    } else {
      from = names[placed].first;
      to = names[placed].second;
    }
  }
  void Forget() {
    hows.clear();
    names.clear();
    backups.clear();
  }

  OpenFolder& folder;
  bool refuseExchange;
  Recall recall;
  std::vector<How> hows;                                   // of each file placed, in order
  std::vector<std::pair<std::string, std::string>> names;  // without a recall: from, to
  std::vector<std::uint64_t> backups;                      // the backup names' numbers, in order
};

InstallStep::InstallStep(OpenFolder& folder, bool refuseExchange)
    : state_(std::make_unique<State>(State{folder, refuseExchange, {}, {}, {}, {}})) {}

InstallStep::InstallStep(OpenFolder& folder, const Recall& recall, bool refuseExchange)
    : state_(std::make_unique<State>(State{folder, refuseExchange, recall, {}, {}, {}})) {}

InstallStep::~InstallStep() { Undo(); }

std::error_code InstallStep::Place(const Staged& from, const std::string& to) {
  const int fd = Fd(state_->folder.Handle());
  File file;
  struct stat made {};
  if (const std::error_code error = OpenStaged(fd, from, file, made)) {
    return error;
  }
  struct stat current = made;
  const auto undoFinish = [&file, &made, &current]() {
    Restore(file, made);
    current = made;
  };
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    struct stat folder {};
    if (::fstat(fd, &folder) != 0) {
      const std::error_code error = LastError();
      undoFinish();
      return error;
    }
    struct stat at {};
    if (::fstatat(fd, to.c_str(), &at, AT_SYMLINK_NOFOLLOW) == 0) {
      if (S_ISDIR(at.st_mode)) {
        undoFinish();
        return std::make_error_code(std::errc::is_a_directory);
      }
      if (!MayReplaceFileOf(folder, at)) {
        undoFinish();
        return std::make_error_code(std::errc::operation_not_permitted);
      }
      if (const std::error_code error = Finish(file, from, folder, &at, current)) {
        undoFinish();
        return error;
      }
      if (!state_->refuseExchange) {
        const std::error_code error = state_->Swap(from.name, to, IdOf(at));
        if (!error) {
          return {};
        }
        if (error == std::errc::no_such_file_or_directory || error == kLookAgain) {
          continue;  // the target went or changed in the meantime
        }
        if (!Unsupported(error)) {
          undoFinish();
          return error;
        }
        state_->refuseExchange = true;
      }
      const std::error_code error = state_->BackUpAndReplace(from.name, to, IdOf(at));
      if (error == std::errc::no_such_file_or_directory || error == kLookAgain) {
        continue;
      }
      if (error) {
        undoFinish();
      }
      return error;
    }
    if (const std::error_code error = Finish(file, from, folder, nullptr, current)) {
      undoFinish();
      return error;
    }
    if (!state_->refuseExchange) {
      if (::renameat2(fd, from.name.c_str(), fd, to.c_str(), RENAME_NOREPLACE) == 0) {
        state_->Note(State::How::Added, from.name, to);
        return {};
      }
      const std::error_code error = LastError();
      if (error == std::errc::file_exists) {
        continue;  // the target came in the meantime
      }
      if (!Unsupported(error)) {
        undoFinish();
        return error;
      }
      state_->refuseExchange = true;
    }
    // A hard link never replaces what is there.
    if (::linkat(fd, from.name.c_str(), fd, to.c_str(), 0) == 0) {
      state_->Note(State::How::Linked, from.name, to);
      return {};
    }
    const std::error_code error = LastError();
    if (error != std::errc::file_exists) {
      undoFinish();
      return error;
    }
  }
  undoFinish();
  return std::make_error_code(std::errc::device_or_resource_busy);
}

std::error_code InstallStep::State::Swap(const std::string& from, const std::string& to,
                                         const FileId& seen) {
  const int fd = Fd(folder.Handle());
  if (::renameat2(fd, from.c_str(), fd, to.c_str(), RENAME_EXCHANGE) != 0) {
    return LastError();
  }
  // Only the file that was looked at may go out: a folder, or another file
  // put at the target after the look, is put back.
  struct stat out {};
  const bool looked = ::fstatat(fd, from.c_str(), &out, AT_SYMLINK_NOFOLLOW) == 0;
  if (!looked || S_ISDIR(out.st_mode) || IdOf(out) != seen) {
    ::renameat2(fd, from.c_str(), fd, to.c_str(), RENAME_EXCHANGE);
    return looked && S_ISDIR(out.st_mode) ? std::make_error_code(std::errc::is_a_directory)
                                          : kLookAgain;
  }
  Note(How::Swapped, from, to);
  return {};
}

std::error_code InstallStep::State::BackUpAndReplace(const std::string& from, const std::string& to,
                                                     const FileId& seen) {
  const int fd = Fd(folder.Handle());
  return WithFreshNumber([&](std::uint64_t number) -> std::optional<std::error_code> {
    const std::string backup = TemporaryFileName(number);
    // The old file (or link) gets a second name; the rename then replaces
    // only the first.
    if (::linkat(fd, to.c_str(), fd, backup.c_str(), 0) != 0) {
      const std::error_code error = LastError();
      if (error == std::errc::file_exists) {
        return std::nullopt;
      }
      return error;
    }
    struct stat kept {};
    if (::fstatat(fd, backup.c_str(), &kept, AT_SYMLINK_NOFOLLOW) != 0 || IdOf(kept) != seen) {
      ::unlinkat(fd, backup.c_str(), 0);
      return kLookAgain;
    }
    if (::renameat(fd, from.c_str(), fd, to.c_str()) != 0) {
      const std::error_code error = LastError();
      ::unlinkat(fd, backup.c_str(), 0);
      return error;
    }
    Note(How::BackedUp, from, to);
    backups.push_back(number);
    return std::error_code();
  });
}

void InstallStep::Commit() {
  const int fd = Fd(state_->folder.Handle());
  std::string from;
  std::string to;
  std::size_t backup = 0;
  for (std::size_t i = 0; i < state_->hows.size(); ++i) {
    switch (state_->hows[i]) {
      case State::How::Swapped:
      case State::How::Linked:
        state_->NamesOf(i, from, to);
        ::unlinkat(fd, from.c_str(), 0);
        break;
      case State::How::BackedUp:
        ::unlinkat(fd, TemporaryFileName(state_->backups[backup++]).c_str(), 0);
        break;
      case State::How::Added:
        break;
    }
  }
  state_->Forget();
}

void InstallStep::Undo() {
  const int fd = Fd(state_->folder.Handle());
  std::string from;
  std::string to;
  std::size_t backup = state_->backups.size();
  for (std::size_t i = state_->hows.size(); i-- > 0;) {
    state_->NamesOf(i, from, to);
    switch (state_->hows[i]) {
      case State::How::Swapped:
        ::renameat2(fd, from.c_str(), fd, to.c_str(), RENAME_EXCHANGE);
        break;
      case State::How::Added:
        ::renameat(fd, to.c_str(), fd, from.c_str());
        break;
      case State::How::BackedUp:
        // The new file goes; the old one is back under its name.
        ::renameat(fd, TemporaryFileName(state_->backups[--backup]).c_str(), fd, to.c_str());
        break;
      case State::How::Linked:
        ::unlinkat(fd, to.c_str(), 0);
        break;
    }
  }
  state_->Forget();
}

}  // namespace platform
