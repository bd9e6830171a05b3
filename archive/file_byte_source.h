// A byte source over a plain archive file, open for the life of the source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "interfaces/byte_source.h"
#include "platform/file_handle.h"

namespace archive {

class FileByteSource final : public interfaces::IByteSource {
 public:
  // Raises platform::EFileError when `path` cannot be opened for reading.
  explicit FileByteSource(const std::string& path);
  std::uint64_t Size() const override { return size_; }
  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) override;

 private:
  platform::File file_;
  std::uint64_t size_ = 0;
};

}  // namespace archive
