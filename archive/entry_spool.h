// An entry's data, held until its local header (which carries their CRC-32
// and size) has been written. Bytes that Deflate made wait in memory up to a
// bound, beyond it in an unnamed file in a given folder, which the system
// removes however the process ends. A run of stored blocks is only noted: a
// stretch of the open source and the blocks' headers, read again from the
// source when the entry is written out, so bytes the job already has are
// never copied to disk and back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive/archive_output.h"
#include "platform/file_handle.h"
#include "platform/worker_threads.h"

namespace archive {

class EntrySpool {
 public:
  // Takes the count of bytes just written out.
  using Written = std::function<void(std::uint64_t bytes)>;

  // `folder` (empty: the current folder) must be on the file system that
  // receives the archive, so the room the job needs is in one place.
  EntrySpool(std::string folder, std::size_t memoryBound);

  // Holds `size` bytes of Deflate output. Raises ENotEnoughRoom when the
  // unnamed file takes fewer bytes than given, ESpoolFailed when it cannot
  // be made or written.
  void Append(const unsigned char* data, std::size_t size);

  // Notes stored blocks over `size` bytes of the source from
  // `sourceOffset`: `headers` holds their 5-byte headers in order, each
  // followed in the archive by as many bytes of the source as its length
  // field says; `crc` is the CRC-32 of those bytes as first read.
  void AppendStored(std::uint64_t sourceOffset, std::uint64_t size,
                    const std::vector<unsigned char>& headers, std::uint32_t crc);

  // Bytes the entry's data take in the archive.
  std::uint64_t Size() const { return size_; }

  // Writes the entry's data to `out` in order, reading stored runs again
  // from `source` (the file the entry was packed from, named `path`), and
  // empties the spool (an unnamed file is closed, which frees its room).
  // `written`, when set, hears of the bytes as they go out. With `pool`,
  // a stored run's next piece is read and checksummed on it while this
  // thread writes the last one out. Raises
  // ESourceChanged when the source no longer holds the bytes first read,
  // ESpoolFailed when the held data cannot be read back, and what `out` or
  // a read of the source raises.
  void DrainTo(ArchiveOutput& out, platform::File& source, const std::string& path,
               const Written& written = {}, platform::TaskPool* pool = nullptr);

 private:
  // A stretch of the entry's data: held bytes, or a run of stored blocks.
  struct Segment {
    bool stored = false;
    std::uint64_t size = 0;          // held bytes, or the source's bytes of the run
    std::uint64_t sourceOffset = 0;  // stored: where the run starts in the source
    std::vector<unsigned char> headers;
    std::uint32_t crc = 0;
  };

  void Store(const unsigned char* data, std::size_t size);
  void DrainHeld(ArchiveOutput& out, std::uint64_t size, std::vector<unsigned char>& buffer,
                 const Written& written);
  void DrainStored(ArchiveOutput& out, const Segment& run, platform::File& source,
                   const std::string& path, const Written& written, platform::TaskPool* pool);

  std::string folder_;
  std::size_t memoryBound_;
  std::vector<unsigned char> memory_;
  std::size_t memoryRead_ = 0;  // while draining: where the next held bytes start
  platform::File file_;
  std::vector<Segment> segments_;
  std::uint64_t size_ = 0;
};

}  // namespace archive
