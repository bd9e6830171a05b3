// A folder held open by its descriptor. Files are created, renamed and
// removed relative to it, so a folder that is moved, or whose path is
// swapped for a link while a job runs, neither receives stray files nor
// keeps temporary ones; links inside it are never followed.
#pragma once

#include <cstddef>
#include <string>

#include "platform/file_handle.h"

namespace platform {

class OpenFolder {
 public:
  // Opens the folder `path` names (a link to a folder is followed once,
  // here). Raises EFileError when it is no folder or cannot be opened.
  explicit OpenFolder(const std::string& path);
  ~OpenFolder();
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;

  int Descriptor() const { return fd_; }
  const std::string& Path() const { return path_; }

  enum class Kind { Missing, File, Link, Folder, Other };
  // What is at `name` in the folder, the link itself when it is one.
  Kind KindOf(const std::string& name) const;
  // A regular file (not a link) whose owner-write bit is clear.
  bool IsReadOnlyFile(const std::string& name) const;

  // Creates a new file under `name` exclusively (never through a link),
  // readable and writable by the owner only. False when it cannot (errno
  // is kept).
  bool CreateExclusive(const std::string& name, File& out);

  // The longest name a file in this folder may have, in bytes.
  std::size_t NameMax() const;
  // False when the caller may not replace or remove the file `name`: in a
  // sticky folder (like /tmp) only the file's owner, the folder's owner
  // and a process allowed to act for any owner may.
  bool MayReplace(const std::string& name) const;

  // Gives the file `from` the mode it will have as `to`: that of the
  // regular file there now (and its owner, as root), or the mode a new file
  // gets; `readOnly` clears every write bit. Only `from` changes. False when
  // it cannot.
  bool PrepareInstall(const std::string& from, const std::string& to, bool readOnly);

  // Removes the file or link `name`. False on failure.
  bool Remove(const std::string& name);

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace platform
