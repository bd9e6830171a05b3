// The archive being written: buffered appends to a sink, and the offset
// where the next byte goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "interfaces/archive_sink.h"
#include "platform/file_handle.h"

namespace archive {

// An archive written straight into an open file.
class FileSink final : public interfaces::IArchiveSink {
 public:
  // `file` must stay open while this object is used.
  explicit FileSink(platform::File& file) : file_(file) {}
  // Raises ENotEnoughRoom when the file takes fewer bytes than given.
  void Write(const void* data, std::size_t size) override;

 private:
  platform::File& file_;
};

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
