// Whose files may be replaced, and the mode and owner of what replaces them.
#include "platform/posix/replace_rules.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {

// The file-creation mask, taken while the program starts, before any thread
// exists: umask() can only be read by setting it, which would race with
// other threads creating files. Nothing in the program changes it later.
mode_t ReadUmask() noexcept {
  const mode_t mask = ::umask(077);
  ::umask(mask);
  return mask;
}

const mode_t kUmaskAtStart = ReadUmask();

constexpr mode_t kPermissionBits = 0777;

// Someone other than this process's user may create and rename files in
// the folder: its owner, when that is another user, or its group or
// everyone by the write bits.
bool OthersMayWrite(const struct stat& folder) {
  return folder.st_uid != EffectiveUser() || (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// The program never changes its capabilities: asked once.
bool AskMayActForAnyOwner() {
  __user_cap_header_struct header{};
  header.version = _LINUX_CAPABILITY_VERSION_3;
  header.pid = 0;
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (::syscall(SYS_capget, &header, data) != 0) {
    return ::geteuid() == 0;
  }
  return (data[CAP_TO_INDEX(CAP_FOWNER)].effective & CAP_TO_MASK(CAP_FOWNER)) != 0;
}

}  // namespace

bool MayActForAnyOwner() {
  static const bool may = AskMayActForAnyOwner();
  return may;
}

uid_t EffectiveUser() {
  static const uid_t self = ::geteuid();
  return self;
}

mode_t NewFileMode() { return static_cast<mode_t>(0666) & ~kUmaskAtStart; }

bool MayReplaceFileOf(const struct stat& folder, const struct stat& target) {
  const uid_t self = EffectiveUser();
  const bool ownersOwn = target.st_uid == self || target.st_uid == folder.st_uid;
  if ((folder.st_mode & S_ISVTX) != 0) {
    // The kernel's own rule for renaming in a sticky folder...
    if (self != target.st_uid && self != folder.st_uid && !MayActForAnyOwner()) {
      return false;
    }
    // ...and protected_regular's, for root as well.
    if (!ownersOwn) {
      return false;
    }
  }
  return !(MayActForAnyOwner() && OthersMayWrite(folder) && !ownersOwn && target.st_uid != 0);
}

bool KeepsOwnerOf(const struct stat& folder, const struct stat& target) {
  return MayActForAnyOwner() && (target.st_uid == 0 || target.st_uid == folder.st_uid);
}

mode_t ModeInPlaceOf(const struct stat* target) {
  if (target != nullptr && S_ISREG(target->st_mode)) {
    return target->st_mode & kPermissionBits;
  }
  return NewFileMode();
}

}  // namespace platform
