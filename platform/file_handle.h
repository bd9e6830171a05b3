// Owner of one open file: closed when the owner goes away, so no path leaks a
// handle, exceptions included.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <system_error>

namespace platform {

// The system's own handle of an open file or folder, kept opaque so that no
// header shows a system type: a descriptor on POSIX systems, a HANDLE on
// Windows.
using NativeHandle = std::intptr_t;
inline constexpr NativeHandle kNoHandle = -1;

// Raised by the platform layer when a file operation that must succeed
// fails: the error code, and a text that names the file.
class EFileError : public std::system_error {
 public:
  EFileError(std::error_code code, const std::string& what);
  // `errorNumber` is a value of errno.
  EFileError(int errorNumber, const std::string& what);
};

// Whether `code` means the disk or the file cannot take more bytes: the
// device is full (on Windows ERROR_DISK_FULL or ERROR_HANDLE_DISK_FULL), the
// user's quota is used up, or the file would pass the size limit. The one
// place that decides what "disk full" is.
bool IsNoRoom(const std::error_code& code);

// Every file is opened sharing reading, writing and deleting with others, so
// on Windows too it keeps nobody out: a temporary file can be renamed into
// place or removed while it is open.
class File {
 public:
  enum class Mode {
    Read,  // existing file, read only
    // Existing file, read only, opened without waiting: a FIFO without a
    // writer or a device that would block opens at once (so the caller can
    // look at what it opened and refuse it), and a terminal never becomes
    // the controlling one. Reads block as usual once it is open. Windows
    // has no FIFOs: there it is Read.
    ReadWithoutWaiting,
    ReadWrite,  // existing file, read and write
    // New file, owner read/write only (on Windows: the folder's access
    // rules); fails when anything exists there, a link included.
    CreateExclusive,
    // A file with no name in the folder that `path` names (read and write,
    // owner only), gone from the disk as soon as it is closed, also when
    // the process dies: O_TMPFILE, or where the file system lacks it, a
    // file created exclusively and unlinked at once. Windows cannot unlink
    // an open file: there it has a fresh temporary name and is deleted on
    // close (FILE_FLAG_DELETE_ON_CLOSE).
    UnnamedInFolder,
  };

  File() = default;
  // Opens `path` in `mode`; raises EFileError when it cannot be opened.
  File(const std::string& path, Mode mode);
  // Takes ownership of a handle that is already open; `path` names it in
  // error messages.
  File(NativeHandle handle, std::string path);
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;

  // Like the constructor but returns the failure instead of raising it;
  // `out` is left as it was on failure.
  static std::error_code TryOpen(const std::string& path, Mode mode, File& out);

  bool IsOpen() const { return handle_ != kNoHandle; }
  NativeHandle Handle() const { return handle_; }

  // Reads up to `size` bytes; returns the count read, 0 at end of file.
  // Retries interrupted reads; raises EFileError on a read error.
  std::size_t Read(void* buffer, std::size_t size);
  // Reads until `size` bytes are in or the file ends; returns the count.
  std::size_t ReadFull(void* buffer, std::size_t size);
  // Writes all `size` bytes; returns the count written, which is less than
  // `size` only when the device is full or the file too large.
  // Raises EFileError on any other write error.
  std::size_t Write(const void* buffer, std::size_t size);
  // Why the last short write came up short (a full disk, a quota, a
  // file-size limit); no_space_on_device when the device took nothing
  // without saying why.
  const std::error_code& ShortWriteCause() const { return shortWrite_; }
  // Reads from `offset` until `size` bytes are in or the file ends; returns
  // the count. Where the next plain Read starts afterwards is unspecified.
  // Raises EFileError on a read error.
  std::size_t ReadFullAt(void* buffer, std::size_t size, std::uint64_t offset);
  // Absolute seek; raises EFileError on failure.
  void Seek(std::uint64_t offset);
  std::uint64_t Position() const;
  std::uint64_t Size() const;
  // Sets the last write (and access) time of the open file; false on failure.
  bool SetLastWriteSeconds(std::int64_t unixSeconds);
  // Cuts the file to `size` bytes (or extends it with zeros); the position
  // stays where it was. Raises EFileError on failure.
  void Truncate(std::uint64_t size);
  // Flushes to the device; raises EFileError on failure.
  void Sync();
  // Has the system start writing `size` bytes from `offset` to the device
  // and returns without waiting, so that a later Sync finds little left to
  // do. A hint only: where the system has no such call it does nothing, and
  // a failure is left for Sync to report.
  void StartWriteback(std::uint64_t offset, std::uint64_t size) noexcept;
  // Waits until the bytes from `offset` on have been written to the device
  // (their data; Sync still makes the file's size and metadata durable).
  // Where the system cannot tell, returns at once and leaves it to Sync.
  // Raises EFileError on failure.
  void WaitWriteback(std::uint64_t offset, std::uint64_t size);
  // Closes now; raises EFileError when the close reports an error.
  void Close();

 private:
  // The system's one close call, on a handle that is open; its failure.
  static std::error_code CloseNative(NativeHandle handle);

  NativeHandle handle_ = kNoHandle;
  std::string path_;
  std::error_code shortWrite_;
};

}  // namespace platform
