// Where the archive writer puts an archive: a stream that takes the bytes
// in order, each byte once, and never goes back.
#pragma once

#include <cstddef>

#include "platform/file_handle.h"

namespace archive {

class ArchiveSink {
 public:
  virtual ~ArchiveSink() = default;
  // Appends `size` bytes. Raises when they cannot be stored; the archive is
  // then abandoned.
  virtual void Write(const void* data, std::size_t size) = 0;
};

// An archive written straight into an open file.
class FileSink final : public ArchiveSink {
 public:
  // `file` must stay open while this object is used.
  explicit FileSink(platform::File& file) : file_(file) {}
  // Raises ENotEnoughRoom when the file takes fewer bytes than given.
  void Write(const void* data, std::size_t size) override;

 private:
  platform::File& file_;
};

}  // namespace archive
