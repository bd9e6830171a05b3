// Where the archive writer puts an archive: a stream that takes the bytes
// in order, each byte once, and never goes back.
#pragma once

#include <cstddef>

namespace interfaces {

class IArchiveSink {
 public:
  virtual ~IArchiveSink() = default;
  // Appends `size` bytes. Raises when they cannot be stored; the archive is
  // then abandoned.
  virtual void Write(const void* data, std::size_t size) = 0;
};

}  // namespace interfaces
