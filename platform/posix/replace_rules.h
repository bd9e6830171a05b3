// Whose files this process may replace in a folder, and what a file that
// takes another one's place becomes: decided on what the folder and the old
// file are at that moment, for the POSIX sources of the platform layer only.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

namespace platform {

// CAP_FOWNER in the effective set: the right to act on files of any owner.
bool MayActForAnyOwner();

// The effective user: the program never changes it, so it is asked once.
uid_t EffectiveUser();

// The mode a new file normally gets: 0666 less the umask the program
// started with.
mode_t NewFileMode();

// False when `target` (looked at without following a link) in `folder` must
// not be replaced by this process. In a sticky folder that is a file the
// kernel would not let it rename over (neither the file nor the folder is
// the caller's, and it may not act for any owner), and a file that belongs
// to neither this process's user nor the folder's owner: the kernel's
// protected_regular rule, which this program holds for root too, since a
// file planted there is another user's to read. A process that may
// act for any owner also leaves alone a file of anyone but root or the
// folder's owner in a folder that others can write: taking it over would
// hand that user the new file.
bool MayReplaceFileOf(const struct stat& folder, const struct stat& target);

// Whether the file that takes the place of `target` is given its owner:
// only by a process that may act for any owner, and only when that owner is
// root or the folder's owner.
bool KeepsOwnerOf(const struct stat& folder, const struct stat& target);

// The mode of a file that takes the place of `target`: the permission bits
// of a regular file there (who may read it stays the same), never with the
// set-user-ID, set-group-ID or sticky bit; for nothing there, or a link or
// anything else, the mode of a new file.
mode_t ModeInPlaceOf(const struct stat* target);

}  // namespace platform
