// The archive file being written: buffered appends, the current position,
// and rewriting bytes already written (a local header once its sizes are
// known). A write that stores fewer bytes than asked raises ENotEnoughRoom.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/file_handle.h"

namespace archive {

class ArchiveOutput {
 public:
  // Writes through `file`, which must stay open while this object is used.
  explicit ArchiveOutput(platform::File& file, std::size_t bufferSize = std::size_t{256} * 1024);
  ArchiveOutput(const ArchiveOutput&) = delete;
  ArchiveOutput& operator=(const ArchiveOutput&) = delete;

  void Write(const void* data, std::size_t size);
  void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }

  // Offset in the archive where the next byte goes.
  std::uint64_t Position() const { return position_; }

  // Overwrites bytes at `offset` (before Position()) and goes on appending
  // at the end afterwards.
  void Rewrite(std::uint64_t offset, std::string_view bytes);

  // Writes out what the buffer holds.
  void Flush();

 private:
  void WriteThrough(const void* data, std::size_t size);

  platform::File& file_;
  std::vector<unsigned char> buffer_;
  std::size_t used_ = 0;
  std::uint64_t position_ = 0;
};

}  // namespace archive
