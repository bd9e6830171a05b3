// Buffered, seekable reading of an archive from its byte source.
#include "archive/archive_input.h"

#include <algorithm>
#include <cstring>

namespace archive {

namespace {

// Serves both as the size of a refill and as the smallest request that bypasses the buffer.
constexpr std::size_t kBufferSize = 8192;

}  // namespace

FileByteSource::FileByteSource(const std::string& path)
    : file_(path, platform::File::Mode::Read), size_(file_.Size()) {}

std::size_t FileByteSource::ReadAt(std::uint64_t offset, void* buffer, std::size_t size) {
  // Seeking on each call makes a read independent of where the one before it ended.
  file_.Seek(offset);
  return file_.ReadFull(buffer, size);
}

// `source_` points at the heap object, not at a member, so it stays valid when the ArchiveInput is
// moved.
ArchiveInput::ArchiveInput(const std::string& path)
    : owned_(std::make_unique<FileByteSource>(path)),
      source_(owned_.get()),
      size_(source_->Size()),
      buffer_(kBufferSize) {}

ArchiveInput::ArchiveInput(interfaces::IByteSource& source)
    : source_(&source), size_(source.Size()), buffer_(kBufferSize) {}

// The buffer is kept, so going back to a place still inside it needs no new read.
void ArchiveInput::Seek(std::uint64_t offset) { position_ = offset; }

void ArchiveInput::Skip(std::uint64_t count) {
  // Stops at the largest offset instead of wrapping round to the start, where reads would return
  // wrong bytes.
  position_ = count > UINT64_MAX - position_ ? UINT64_MAX : position_ + count;
}

// With bytes 0 to 8191 buffered, 300 bytes from position 8092 take 100 from the buffer, refill at
// 8192 and copy the other 200.
std::size_t ArchiveInput::Read(void* buffer, std::size_t size) {
  auto* out = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < size && position_ < size_) {
    if (position_ >= bufferStart_ && position_ < bufferStart_ + bufferFill_) {
      const auto offset = static_cast<std::size_t>(position_ - bufferStart_);
      const std::size_t take = std::min(size - done, bufferFill_ - offset);
      std::memcpy(out + done, buffer_.data() + offset, take);
      done += take;
      position_ += take;
      continue;
    }
    // Large reads go straight to the caller's buffer; small ones refill ours.
    if (size - done >= kBufferSize) {
      const std::size_t got = source_->ReadAt(position_, out + done, size - done);
      done += got;
      position_ += got;
      // A source that gives nothing before its stated size ends the read; otherwise the loop would
      // never finish.
      if (got == 0) {
        break;
      }
      continue;
    }
    bufferStart_ = position_;
    bufferFill_ = source_->ReadAt(position_, buffer_.data(), buffer_.size());
    if (bufferFill_ == 0) {
      break;
    }
  }
  return done;
}

std::string ArchiveInput::ReadString(std::size_t size) {
  // Never allocate more than the source can still give, whatever a header says.
  const std::uint64_t available = position_ < size_ ? size_ - position_ : 0;
  std::string out(static_cast<std::size_t>(std::min<std::uint64_t>(size, available)), '\0');
  // Cuts off the zero filling when the source gave less than its size promised.
  out.resize(Read(out.data(), out.size()));
  return out;
}

}  // namespace archive
