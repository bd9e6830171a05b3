// Buffered appends of the archive being written, with their offset.
#include "archive/archive_output.h"

#include <algorithm>
#include <cstring>

namespace archive {

namespace {

// A piece at least this large goes to the sink as it is, after what waits
// in the buffer: a stored block's data (64 KiB less its header) is not
// copied once more on the way to the cipher.
constexpr std::size_t kDirectSize = std::size_t{16} * 1024;

}  // namespace

ArchiveOutput::ArchiveOutput(interfaces::IArchiveSink& sink, std::size_t bufferSize)
    : sink_(sink), buffer_(bufferSize) {}

void ArchiveOutput::Write(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  position_ += size;
  if (size >= std::min(buffer_.size(), kDirectSize)) {
    // Large blocks go straight out, after what is already waiting.
    Flush();
    sink_.Write(bytes, size);
    return;
  }
  if (size > buffer_.size() - used_) {
    Flush();
  }
  std::memcpy(buffer_.data() + used_, bytes, size);
  used_ += size;
}

void ArchiveOutput::Flush() {
  if (used_ == 0) {
    return;
  }
  const std::size_t pending = used_;
  used_ = 0;
  sink_.Write(buffer_.data(), pending);
}

}  // namespace archive
