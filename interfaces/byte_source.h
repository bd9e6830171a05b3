// Where the archive reader takes its bytes from: anything that can say how
// long it is and give the bytes at an offset. A plain file is one; a view
// that decrypts a container block by block is another.
#pragma once

#include <cstddef>
#include <cstdint>

namespace interfaces {

class IByteSource {
 public:
  virtual ~IByteSource() = default;
  virtual std::uint64_t Size() const = 0;
  // Reads until `size` bytes are in or the source ends; returns the count.
  // Failures of the medium are raised.
  virtual std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) = 0;
};

}  // namespace interfaces
