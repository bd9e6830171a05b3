// Buffered, seekable reading of an archive for the length of one operation.
// Reads past the end return what there is; nothing here decides whether a
// short read is an error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive/file_byte_source.h"

namespace archive {

class ArchiveInput {
 public:
  // Opens the file `path` for reading; raises platform::EFileError when it cannot.
  explicit ArchiveInput(const std::string& path);
  // Reads from `source`, which the caller keeps alive.
  explicit ArchiveInput(interfaces::IByteSource& source);
  ArchiveInput(const ArchiveInput&) = delete;
  ArchiveInput& operator=(const ArchiveInput&) = delete;
  ArchiveInput(ArchiveInput&&) noexcept = default;
  ArchiveInput& operator=(ArchiveInput&&) noexcept = default;

  std::uint64_t Size() const { return size_; }
  std::uint64_t Position() const { return position_; }
  // Positions beyond the end are allowed; reads there return nothing.
  void Seek(std::uint64_t offset);
  void Skip(std::uint64_t count);

  // Reads until `size` bytes are in or the source ends; returns the count.
  std::size_t Read(void* buffer, std::size_t size);
  // Up to `size` bytes as a string (shorter at the end of the source).
  std::string ReadString(std::size_t size);

 private:
  std::unique_ptr<interfaces::IByteSource> owned_;
  interfaces::IByteSource* source_ = nullptr;
  std::uint64_t size_ = 0;
  std::uint64_t position_ = 0;
  std::vector<unsigned char> buffer_;
  std::uint64_t bufferStart_ = 0;  // source offset of buffer_[0]
  std::size_t bufferFill_ = 0;
};

}  // namespace archive
