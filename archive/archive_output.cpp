#include "archive/archive_output.h"

#include <cstring>

#include "archive/archive_error.h"

namespace archive {

ArchiveOutput::ArchiveOutput(platform::File& file, std::size_t bufferSize)
    : file_(file), buffer_(bufferSize), position_(file.Position()) {}

void ArchiveOutput::Write(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  position_ += size;
  if (size >= buffer_.size()) {
    // Large blocks go straight out, after what is already waiting.
    Flush();
    WriteThrough(bytes, size);
    return;
  }
  if (size > buffer_.size() - used_) {
    Flush();
  }
  std::memcpy(buffer_.data() + used_, bytes, size);
  used_ += size;
}

void ArchiveOutput::Rewrite(std::uint64_t offset, std::string_view bytes) {
  Flush();
  file_.Seek(offset);
  WriteThrough(bytes.data(), bytes.size());
  file_.Seek(position_);
}

void ArchiveOutput::Flush() {
  if (used_ == 0) {
    return;
  }
  const std::size_t pending = used_;
  used_ = 0;
  WriteThrough(buffer_.data(), pending);
}

void ArchiveOutput::WriteThrough(const void* data, std::size_t size) {
  if (file_.Write(data, size) != size) {
    throw ENotEnoughRoom();
  }
}

}  // namespace archive
