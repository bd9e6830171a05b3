// An entry's compressed data, held until its local header (which carries
// their CRC-32 and size) has been written: in memory up to a bound, beyond
// it in an unnamed file in a given folder, which the system removes however
// the process ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/archive_output.h"
#include "platform/file_handle.h"

namespace archive {

class EntrySpool {
 public:
  // `folder` (empty: the current folder) must be on the file system that
  // receives the archive, so the room the job needs is in one place.
  EntrySpool(std::string folder, std::size_t memoryBound);

  // Raises ENotEnoughRoom when the unnamed file takes fewer bytes than
  // given, ESpoolFailed when it cannot be made or written.
  void Append(const unsigned char* data, std::size_t size);
  std::uint64_t Size() const { return size_; }

  // Writes everything held to `out` and empties the spool (an unnamed file
  // is closed, which frees its room). Raises ESpoolFailed when the data
  // cannot be read back, and what `out` raises.
  void DrainTo(ArchiveOutput& out);

 private:
  void Store(const unsigned char* data, std::size_t size);

  std::string folder_;
  std::size_t memoryBound_;
  std::vector<unsigned char> memory_;
  platform::File file_;
  std::uint64_t size_ = 0;
};

}  // namespace archive
