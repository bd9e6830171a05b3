// Files put into place with the old ones kept under backup names until the
// end: Windows has no rename that swaps two files.
#include "platform/install_step.h"

#include <windows.h>

#include <memory>
#include <utility>
#include <vector>

#include "platform/fresh_name.h"
#include "platform/win32/folder_entries.h"
#include "platform/win32/system_error.h"

namespace platform {

namespace {

// Tries before giving up when the name at a target keeps changing under us.
constexpr int kAttempts = 64;

// Who may read the new file is the access list it inherited from the folder
// when it was created; only the read-only attribute is set here.
std::error_code MarkReadOnly(const OpenFolder& folder, const std::string& name) {
  const std::wstring path = PathInFolder(folder.Path(), name);
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      ::SetFileAttributesW(path.c_str(), attributes | FILE_ATTRIBUTE_READONLY) == 0) {
    return LastWin32Error();
  }
  return {};
}

}  // namespace

struct InstallStep::State {
  enum class How {
    Added,     // `to` was free; `from` is free now
    BackedUp,  // `backup` holds the old file; `from` is free
  };
  struct Placed {
    How how;
    std::string from;
    std::string to;
    std::string backup;
  };

  std::error_code BackUpAndReplace(const std::string& from, const std::string& to);

  OpenFolder& folder;
  std::vector<Placed> placed;
};

// Every old file takes the backup path here, so `refuseExchange` changes
// nothing.
InstallStep::InstallStep(OpenFolder& folder, bool /*refuseExchange*/)
    : state_(std::make_unique<State>(State{folder, {}})) {}

// The names are kept here as they are given: the recall is not needed.
InstallStep::InstallStep(OpenFolder& folder, const Recall& /*recall*/, bool /*refuseExchange*/)
    : state_(std::make_unique<State>(State{folder, {}})) {}

InstallStep::~InstallStep() { Undo(); }

// Windows has no mode bits and no sticky folders: the staged file's number
// and its owner-only flag are not needed here.
std::error_code InstallStep::Place(const Staged& staged, const std::string& to) {
  OpenFolder& folder = state_->folder;
  const std::string& from = staged.name;
  if (staged.readOnly) {
    if (const std::error_code error = MarkReadOnly(folder, from)) {
      return error;
    }
  }
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const OpenFolder::Kind kind = folder.KindOf(to);
    if (kind == OpenFolder::Kind::Folder) {
      return std::make_error_code(std::errc::is_a_directory);
    }
    // A name Windows would change, or the short name of another file, one
    // this step put in place included: nothing may go there.
    if (kind == OpenFolder::Kind::Other) {
      return std::make_error_code(std::errc::invalid_argument);
    }
    if (kind == OpenFolder::Kind::Missing) {
      // A new name is taken by a rename that never replaces.
      const std::error_code error = RenameInFolder(folder, from, to, false);
      if (!error) {
        state_->placed.push_back({State::How::Added, from, to, {}});
        return {};
      }
      if (error == std::errc::file_exists) {
        continue;  // the target came in the meantime
      }
      return error;
    }
    const std::error_code error = state_->BackUpAndReplace(from, to);
    if (error == std::errc::no_such_file_or_directory &&
        folder.KindOf(from) != OpenFolder::Kind::Missing) {
      continue;  // the target went in the meantime
    }
    return error;
  }
  return std::make_error_code(std::errc::device_or_resource_busy);
}

std::error_code InstallStep::State::BackUpAndReplace(const std::string& from,
                                                     const std::string& to) {
  return WithFreshName([&](std::string backup) -> std::optional<std::error_code> {
    // The old file (or link) moves aside; it fails here, before anything
    // changed, when another program holds it open without letting it be
    // renamed, and a folder that came at the target is refused.
    std::error_code error = RenameInFolder(folder, to, backup, false);
    if (error == std::errc::file_exists) {
      return std::nullopt;
    }
    if (error) {
      return error;
    }
    error = RenameInFolder(folder, from, to, false);
    if (error) {
      RenameInFolder(folder, backup, to, false);
      return error;
    }
    placed.push_back({How::BackedUp, from, to, std::move(backup)});
    return std::error_code();
  });
}

void InstallStep::Commit() {
  for (const auto& placed : state_->placed) {
    if (placed.how == State::How::BackedUp) {
      state_->folder.Remove(placed.backup);
    }
  }
  state_->placed.clear();
}

void InstallStep::Undo() {
  OpenFolder& folder = state_->folder;
  for (auto it = state_->placed.rbegin(); it != state_->placed.rend(); ++it) {
    switch (it->how) {
      case State::How::Added:
        RenameInFolder(folder, it->to, it->from, true);
        break;
      case State::How::BackedUp:
        // The new file goes back to its temporary name and the old one
        // returns; where the new one cannot move, the old one replaces it.
        if (RenameInFolder(folder, it->to, it->from, true)) {
          RenameInFolder(folder, it->backup, it->to, true);
        } else {
          RenameInFolder(folder, it->backup, it->to, false);
        }
        break;
    }
  }
  state_->placed.clear();
}

}  // namespace platform
