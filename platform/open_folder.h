// A folder held open by its handle. Files are created, renamed and
// removed relative to it, so a folder that is moved, or whose path is
// swapped for a link while a job runs, neither receives stray files nor
// keeps temporary ones; links inside it are never followed.
#pragma once

#include <cstddef>
#include <string>
#include <system_error>

#include "platform/file_handle.h"

namespace platform {

class OpenFolder {
 public:
  // What the folder must allow to be held open.
  enum class Rights {
    Read,    // reading the folder, as a job that looks into it needs
    Search,  // only reaching it: enough to create, rename and remove files by name
  };

  // Opens the folder `path` names (a link to a folder is followed once,
  // here). Raises EFileError when it is no folder or cannot be opened.
  explicit OpenFolder(const std::string& path, Rights rights = Rights::Read);
  ~OpenFolder();
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;

  NativeHandle Handle() const { return handle_; }
  const std::string& Path() const { return path_; }

  enum class Kind { Missing, File, Link, Folder, Other };
  // What is at `name` in the folder, the link itself when it is one. On
  // Windows a name the system would change or refuse (a device name, a
  // trailing dot or blank, <>:"|?*, a control character) and the short name
  // of a file of another name are Other: nothing may be made there.
  Kind KindOf(const std::string& name) const;
  // A regular file (not a link) whose owner-write bit is clear (on Windows:
  // with the read-only attribute).
  bool IsReadOnlyFile(const std::string& name) const;

  // Creates a new file under `name` exclusively (never through a link),
  // readable and writable by the owner only; `out` is left as it was on
  // failure. For a temporary file, see CreateTemporaryFile(). On Windows
  // the file takes the access list the folder passes on.
  std::error_code CreateExclusive(const std::string& name, File& out) const;

  // The longest name a file in this folder may have, counted as
  // NameLength() counts.
  std::size_t NameMax() const;
  // The length of the file name `name` (UTF-8) as the system's limit counts
  // it: in bytes on POSIX systems, in UTF-16 units on Windows.
  static std::size_t NameLength(const std::string& name);
  // False when the caller may not replace the file or link `name`: in a
  // sticky folder (like /tmp) one that belongs to neither the caller nor the
  // folder's owner, root included; for a process that may act for any owner
  // also another user's file in a folder others can write. Windows has no
  // such rule. InstallStep asks again at each swap.
  bool MayReplace(const std::string& name) const;

  // Makes the renames and removals done in the folder so far reach the
  // device; best effort, as not every file system can sync a folder.
  void SyncNames() const;

  // Renames `from` to `to`, replacing the file or link at `to` (a link is
  // replaced, never followed).
  std::error_code RenameReplace(const std::string& from, const std::string& to) const;

  // Removes the file or link `name`, read-only or not.
  std::error_code Remove(const std::string& name) const;

 private:
  NativeHandle handle_ = kNoHandle;
  std::string path_;
};

}  // namespace platform
