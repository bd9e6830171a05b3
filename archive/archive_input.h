// Buffered, seekable reading of an archive file that is open for the length
// of one operation. Reads past the end return what there is; nothing here
// decides whether a short read is an error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_handle.h"

namespace archive {

class TArchiveInput {
 public:
  // Opens `path` for reading; raises platform::FileError when it cannot.
  explicit TArchiveInput(const std::string& path);
  TArchiveInput(const TArchiveInput&) = delete;
  TArchiveInput& operator=(const TArchiveInput&) = delete;
  TArchiveInput(TArchiveInput&&) noexcept = default;
  TArchiveInput& operator=(TArchiveInput&&) noexcept = default;

  std::uint64_t Size() const { return size_; }
  std::uint64_t Position() const { return position_; }
  // Positions beyond the end are allowed; reads there return nothing.
  void Seek(std::uint64_t offset);
  void Skip(std::uint64_t count);

  // Reads until `size` bytes are in or the file ends; returns the count.
  std::size_t Read(void* buffer, std::size_t size);
  // Up to `size` bytes as a string (shorter at the end of the file).
  std::string ReadString(std::size_t size);

 private:
  platform::File file_;
  std::uint64_t size_ = 0;
  std::uint64_t position_ = 0;
  std::vector<unsigned char> buffer_;
  std::uint64_t bufferStart_ = 0;  // file offset of buffer_[0]
  std::size_t bufferFill_ = 0;
};

}  // namespace archive
