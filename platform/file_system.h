// Thin file-system layer: existence tests, attributes, times and folders,
// so the layers above never call the operating system directly.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// The path separator used wherever this program joins a folder and a name.
// Windows also takes '/' in a path: the functions below split at both there.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// True when `path` names an existing regular file (links followed).
// A folder of that name never counts.
bool FileExists(const std::string& path);

// True when `path` names an existing folder (links followed).
bool DirectoryExists(const std::string& path);

// True when anything at all exists at `path` (a dangling link included).
bool PathExists(const std::string& path);

// True when `path` is itself a link, whatever it points at (on Windows a
// symbolic link or a junction).
bool IsLink(const std::string& path);

// The process's current folder, without a trailing separator (a root keeps
// its own).
std::string CurrentFolder();

// Makes `path` the process's current folder; false when it cannot be.
bool SetCurrentFolder(const std::string& path);

// The file-name part of a path: what follows the last separator (on
// Windows, where there is none, what follows a drive's "C:").
std::string FileNamePart(const std::string& path);

// The folder part of a path: everything up to and including the last
// separator (on Windows, where there is none, a drive's "C:"); empty when
// there is none.
std::string FolderPart(const std::string& path);

// `name` inside `folder`: one separator between them, none added when the
// folder already ends in one (or is a bare drive "C:" on Windows); the name
// alone when the folder is empty.
std::string JoinPath(const std::string& folder, const std::string& name);

// The path with a kPathSeparator added unless it already ends in a
// separator ("" gives one alone).
std::string WithTrailingSeparator(std::string path);

// The path without its trailing separators; a root stays as it is: "/", and
// on Windows also "\", "C:\" and "\\server\share\".
std::string WithoutTrailingSeparator(std::string path);

// Read-only means the owner-write permission bit is clear, checked on the
// mode bits, so the answer is the same when running as root; on Windows it
// is the read-only attribute of a file.
bool IsReadOnly(const std::string& path);

// The attribute word stored in an archive entry: 0x20 for a regular file,
// 0x21 when it is read-only.
inline constexpr std::uint32_t kAttrReadOnly = 0x01;
inline constexpr std::uint32_t kAttrArchive = 0x20;

// Applies a stored attribute word: when bit 0 is set every write bit is
// cleared (on Windows: the read-only attribute is set); otherwise the file is
// left as it is. Returns false on failure.
bool ApplyAttributes(const std::string& path, std::uint32_t attributes);

// Last write time of a file in seconds since the epoch (UTC), with the
// nanoseconds part. Empty when the file cannot be examined.
struct FileTime {
  std::int64_t seconds = 0;
  std::int64_t nanoseconds = 0;
};
std::optional<FileTime> LastWriteTime(const std::string& path);

// Size of a regular file in bytes; empty when it cannot be examined.
std::optional<std::uint64_t> FileSize(const std::string& path);

// Removes a file or a link (never a folder), a read-only file too. Returns
// false on failure.
bool RemoveFile(const std::string& path);

// Removes a folder that is empty. Returns false on failure.
bool RemoveEmptyFolder(const std::string& path);

// Creates a folder and all its missing parents. True when the folder exists
// afterwards.
bool CreateDirectories(const std::string& path);

}  // namespace platform
