// Where the archive reader takes its bytes from: anything that can say how
// long it is and give the bytes at an offset. A plain file is one; a view
// that decrypts a container block by block is another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/file_handle.h"

namespace archive {

class IByteSource {
 public:
  virtual ~IByteSource() = default;
  virtual std::uint64_t Size() const = 0;
  // Reads until `size` bytes are in or the source ends; returns the count.
  // Failures of the medium are raised.
  virtual std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) = 0;
};

// An archive file, open for the life of the source.
class TFileByteSource final : public IByteSource {
 public:
  // Raises platform::FileError when `path` cannot be opened for reading.
  explicit TFileByteSource(const std::string& path);
  std::uint64_t Size() const override { return size_; }
  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) override;

 private:
  platform::File file_;
  std::uint64_t size_ = 0;
};

}  // namespace archive
