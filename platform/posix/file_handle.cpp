// An owned file descriptor: open, read, write, seek, close, on POSIX systems.
#include "platform/file_handle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "platform/open_folder.h"
#include "platform/posix/descriptor.h"
#include "platform/posix/last_error.h"
#include "platform/temporary_file.h"

namespace platform {

namespace {

// Opens files by mode and does the reading, writing, seeking and syncing on their descriptors.
// TryOpen turns a mode into open flags, or goes through OpenUnnamed for a file without a name, and
// hands the result over only once every check has passed. Opening reports failure as an error
// code, while most later operations throw EFileError with the path. Calls that a signal may
// interrupt are repeated, except close. Read, Write, Seek and Position share the descriptor's file
// offset; ReadFullAt leaves it alone.
int OpenFlags(File::Mode mode) {
  switch (mode) {
    case File::Mode::Read:
      return O_RDONLY | O_CLOEXEC;
    case File::Mode::ReadWithoutWaiting:
      // O_NONBLOCK keeps the open of a FIFO without a writer from hanging, and O_NOCTTY keeps a
      // terminal from becoming the controlling one.
      return O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    case File::Mode::ReadWrite:
      return O_RDWR | O_CLOEXEC;
    case File::Mode::CreateExclusive:
      // O_EXCL with O_CREAT never follows a link at the path.
      return O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC;
    case File::Mode::UnnamedInFolder:
      // With O_TMPFILE, O_EXCL means that the file can't be given a name later through linkat.
      return O_RDWR | O_TMPFILE | O_EXCL | O_CLOEXEC;
  }
  return O_RDONLY | O_CLOEXEC;
}

// Where O_TMPFILE is not supported: a temporary file, unlinked before
// anything is written to it.
std::error_code OpenUnlinked(const std::string& folder, File& out) {
  // The OpenFolder constructor reports failure by throwing; the catch below turns that into the
  // error code this function returns.
  try {
    OpenFolder open(folder, OpenFolder::Rights::Search);
    TemporaryFile temporary;
    if (const std::error_code error = CreateTemporaryFile(open, temporary)) {
      return error;
    }
    if (const std::error_code error = open.Remove(temporary.name)) {
      return error;
    }
    out = std::move(temporary.file);
    return {};
  } catch (const EFileError& error) {
    return error.code();
  }
}

// Asks the kernel for a nameless file first and falls back to OpenUnlinked only when that is not
// supported. An empty folder name means the current folder.
std::error_code OpenUnnamed(const std::string& folder, File& out) {
  const std::string where = folder.empty() ? std::string(".") : folder;
  int fd = -1;
  do {
    fd = ::open(where.c_str(), OpenFlags(File::Mode::UnnamedInFolder), 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd >= 0) {
    out = File(fd, where);
    return {};
  }
  // A file system without O_TMPFILE gives EOPNOTSUPP; a kernel that doesn't know the flag sees a
  // folder opened for writing and gives EISDIR. Other errors, such as a missing folder, would fail
  // in the fallback too, so they are returned as they are.
  if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
    return OpenUnlinked(where, out);
  }
  return LastError();
}

}  // namespace

// A close that EINTR interrupts has still released the descriptor on Linux:
// it must not be closed again, and nothing was lost.
std::error_code File::CloseNative(NativeHandle handle) {
  if (::close(Fd(handle)) != 0 && errno != EINTR) {
    return LastError();
  }
  return {};
}

std::error_code File::TryOpen(const std::string& path, Mode mode, File& out) {
  if (mode == Mode::UnnamedInFolder) {
    File file;
    if (const std::error_code error = OpenUnnamed(path, file)) {
      return error;
    }
    // Error messages quote path_, so it gets the folder as the caller named it, not the "." that
    // stands for an empty one.
    file.path_ = path;
    out = std::move(file);
    return {};
  }
  int fd = -1;
  do {
    fd = ::open(path.c_str(), OpenFlags(mode), 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    return LastError();
  }
  // The descriptor belongs to file from here on, and `out` stays untouched if a check below fails.
  File file(fd, path);
  if (mode == Mode::Read || mode == Mode::ReadWrite || mode == Mode::ReadWithoutWaiting) {
    struct stat st {};
    // A folder opens for reading on Linux; callers expect a file.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
      return std::make_error_code(std::errc::is_a_directory);
    }
  }
  // Not waiting was meant for the open alone. With O_NONBLOCK left on, a read from an empty FIFO
  // with a writer would fail with EAGAIN, and Read would throw.
  if (mode == Mode::ReadWithoutWaiting) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
      return LastError();
    }
  }
  out = std::move(file);
  return {};
}

// Makes one successful read call, so the result may be shorter than size before the end of the
// file; 0 for a nonzero size means the end.
std::size_t File::Read(void* buffer, std::size_t size) {
  for (;;) {
    ssize_t n = ::read(Fd(handle_), buffer, size);
    if (n >= 0) {
      return static_cast<std::size_t>(n);
    }
    if (errno != EINTR) {
      throw EFileError(errno, "Cannot read file " + path_);
    }
  }
}

// Repeats partial writes until everything is out. A result below size means that room ran out,
// with the reason in shortWrite_; other failures throw. For 10000 bytes with room for 4096, the
// first call writes 4096, the next tries the other 5904 and fails, and 4096 is returned.
std::size_t File::Write(const void* buffer, std::size_t size) {
  const auto* bytes = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(Fd(handle_), bytes + done, size - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    const std::error_code error = n < 0 ? LastError() : std::error_code();
    if (error == std::errc::interrupted) {
      continue;
    }
    // A write that takes nothing and reports no error counts as a full device; repeating it could
    // loop forever.
    if (n == 0 || IsNoRoom(error)) {
      shortWrite_ = n == 0 ? std::make_error_code(std::errc::no_space_on_device) : error;
      break;
    }
    throw EFileError(error, "Cannot write file " + path_);
  }
  return done;
}

// Gathers partial reads until size bytes are there or the file ends. In a file of 100 bytes, 50
// bytes asked for at offset 80 give 20, then 0, so 20 is returned.
std::size_t File::ReadFullAt(void* buffer, std::size_t size, std::uint64_t offset) {
  auto* bytes = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n =
        ::pread(Fd(handle_), bytes + done, size - done, static_cast<off_t>(offset + done));
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      throw EFileError(errno, "Cannot read file " + path_);
    }
  }
  return done;
}

void File::Seek(std::uint64_t offset) {
  if (::lseek(Fd(handle_), static_cast<off_t>(offset), SEEK_SET) < 0) {
    throw EFileError(errno, "Cannot seek in file " + path_);
  }
}

std::uint64_t File::Position() const {
  // Moving by 0 from the current place changes nothing and returns the offset.
  off_t pos = ::lseek(Fd(handle_), 0, SEEK_CUR);
  if (pos < 0) {
    throw EFileError(errno, "Cannot seek in file " + path_);
  }
  return static_cast<std::uint64_t>(pos);
}

std::uint64_t File::Size() const {
  struct stat st {};
  if (::fstat(Fd(handle_), &st) != 0) {
    throw EFileError(errno, "Cannot examine file " + path_);
  }
  return static_cast<std::uint64_t>(st.st_size);
}

// Sets the access time along with the write time, both to a whole second. Failure comes back as
// false, not as an exception.
bool File::SetLastWriteSeconds(std::int64_t unixSeconds) {
  timespec times[2];
  times[0].tv_sec = static_cast<time_t>(unixSeconds);
  times[0].tv_nsec = 0;
  times[1] = times[0];
  return ::futimens(Fd(handle_), times) == 0;
}

// Growing a file this way fills the new part with zeros; the file offset doesn't move either way.
void File::Truncate(std::uint64_t size) {
  if (::ftruncate(Fd(handle_), static_cast<off_t>(size)) != 0) {
    throw EFileError(errno, "Cannot write file " + path_);
  }
}

void File::Sync() {
  if (::fsync(Fd(handle_)) != 0) {
    throw EFileError(errno, "Cannot write file " + path_);
  }
}

// Starts writing the range's changed pages to the device without waiting for them to finish. A
// size of 0 reaches to the end of the file.
void File::StartWriteback(std::uint64_t offset, std::uint64_t size) noexcept {
#if defined(__linux__)
  // Only a hint: an error here comes back from the sync that follows.
  (void)::sync_file_range(Fd(handle_), static_cast<off_t>(offset), static_cast<off_t>(size),
                          SYNC_FILE_RANGE_WRITE);
#else
  (void)offset;
  (void)size;
#endif
}

void File::WaitWriteback(std::uint64_t offset, std::uint64_t size) {
#if defined(__linux__)
  for (;;) {
    // Together the flags wait for writes already under way, start the remaining ones and wait for
    // those. File metadata isn't flushed, so this doesn't replace Sync.
    if (::sync_file_range(Fd(handle_), static_cast<off_t>(offset), static_cast<off_t>(size),
                          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                              SYNC_FILE_RANGE_WAIT_AFTER) == 0) {
      return;
    }
    if (errno == EINTR) {
      continue;
    }
    // A file system that does not take the call leaves the work to Sync.
    if (errno == ENOSYS || errno == EINVAL || errno == ESPIPE) {
      return;
    }
    throw EFileError(errno, "Cannot write file " + path_);
  }
#else
  (void)offset;
  (void)size;
#endif
}

}  // namespace platform
