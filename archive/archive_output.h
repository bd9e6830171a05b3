// The archive being written: buffered appends to a sink, and the offset
// where the next byte goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "interfaces/archive_sink.h"

namespace archive {

class ArchiveOutput {
 public:
  // Writes to `sink`, which must outlive this object.
  explicit ArchiveOutput(interfaces::IArchiveSink& sink,
                         std::size_t bufferSize = std::size_t{256} * 1024);
  ArchiveOutput(const ArchiveOutput&) = delete;
  ArchiveOutput& operator=(const ArchiveOutput&) = delete;

  void Write(const void* data, std::size_t size);
  void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }

  // Offset in the archive where the next byte goes.
  std::uint64_t Position() const { return position_; }

  // Hands what the buffer holds to the sink.
  void Flush();

 private:
  interfaces::IArchiveSink& sink_;
  std::vector<unsigned char> buffer_;
  std::size_t used_ = 0;
  std::uint64_t position_ = 0;
};

}  // namespace archive
