// What a shared case expects that differs between the systems the tests are
// built for: each system gives its own values in its source file
// (tests/support/posix/system_values.cpp, tests/support/win32/).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// The separator the system puts between a folder and a name it joins.
extern const char* const kSeparator;

// Whether paths and names follow Windows' rules: drive letters, '\\' as a
// separator as well as '/', device names and the characters it refuses.
extern const bool kWindowsPaths;

// Whether an open file keeps its name until it is closed: Windows cannot
// take the name of an open file away.
extern const bool kOpenFilesKeepTheirNames;

// The permission bits of the file at `path` (a link itself, not followed),
// where the system's files have them.
std::optional<unsigned> ModeBitsOf(const std::string& path);

// The last write time of the file at `path` in whole seconds since 1970,
// as the system keeps it (a link itself, not followed).
std::int64_t LastWriteSecondsOf(const std::string& path);

// The last write time of the file at `path` to the finest step the system
// keeps, in nanoseconds since 1970.
std::int64_t LastWriteNanosecondsOf(const std::string& path);

// Each path below `root` (and "." for `root`) with what it is, as one
// string: the kind, the permission bits (on Windows the attributes), the
// time and the bytes of each file, the target of each link (no links are
// made on Windows). Two equal snapshots mean the tree is byte for byte as it
// was. A missing `root` gives an empty snapshot; the folder's own time is
// left out, since temporary files come and go in it.
std::map<std::string, std::string> TreeSnapshot(const std::string& root);

// Paths that name devices in place of files: one that reads without end,
// and one that reads as empty, where the system has both.
std::vector<std::string> DeviceNames();

// How much a case puts on one command line, within what the system passes:
// Windows passes a command line of at most 32767 characters in all, as
// UTF-16; Linux one argument of at most 128 KiB.
struct CommandLineRoom {
  std::size_t longArgument;   // characters of the longest argument
  std::size_t longFileName;   // characters of a long file name in an argument
  std::size_t manyArguments;  // arguments in one run
  bool asUtf16;               // passed as UTF-16, not as the bytes given
};
CommandLineRoom RoomOnACommandLine();

// Mounts a file system of `bytes` at the folder `folder`, for a full disk
// made for real; false, with the reason shown, where the system or the
// process's rights allow none. UnmountSmallDisk takes it away again.
bool MountSmallDisk(const std::string& folder, std::size_t bytes);
bool UnmountSmallDisk(const std::string& folder);

// The error of a write past the user's disk quota, where the system's C
// runtime has one (EDQUOT).
std::optional<int> QuotaExceededError();

// True when local time follows Oslo's rules. Windows' own time zone
// functions never read a TZ set after the process starts: they take the
// system's zone (Wine takes it from TZ as the process starts).
bool LocalZoneIsOslo();

}  // namespace testing_support
