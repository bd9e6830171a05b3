// Where the archive writer puts an archive: a stream that takes the bytes
// in order, each byte once, and never goes back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace interfaces {

class IArchiveSink {
 public:
  virtual ~IArchiveSink() = default;
  // Appends `size` bytes. Raises when they cannot be stored; the archive is
  // then abandoned.
  virtual void Write(const void* data, std::size_t size) = 0;

  // Takes the count of bytes that have just reached the storage medium.
  using Settled = std::function<void(std::uint64_t bytes)>;
  // Waits until the bytes appended so far are on the storage medium,
  // telling `settled` of them as they get there, so that the owner's final
  // sync has little left to wait for. A sink with nothing to wait for
  // returns at once. Raises when the bytes cannot be stored.
  virtual void Settle(const Settled& settled) { (void)settled; }
};

}  // namespace interfaces
