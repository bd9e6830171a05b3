// Devices that fail on purpose.
#include "fault_devices.h"

#include <algorithm>
#include <cstring>

#include "platform/file_handle.h"

namespace testing_support {

FailAfterSink::FailAfterSink(interfaces::IArchiveSink& inner, std::uint64_t limit, int errorNumber)
    : inner_(inner), limit_(limit), errorNumber_(errorNumber) {}

void FailAfterSink::Write(const void* data, std::size_t size) {
  const std::uint64_t room = failed_ ? 0 : limit_ - taken_;
  if (size <= room) {
    inner_.Write(data, size);
    taken_ += size;
    return;
  }
  if (room > 0) {
    inner_.Write(data, static_cast<std::size_t>(room));
    taken_ += room;
  }
  failed_ = true;
  throw platform::EFileError(errorNumber_, "Cannot write past byte " + std::to_string(limit_));
}

UnreadableStretchSource::UnreadableStretchSource(interfaces::IByteSource& inner, std::uint64_t from,
                                                 std::uint64_t to, int errorNumber)
    : inner_(inner), from_(from), to_(to), errorNumber_(errorNumber) {}

std::size_t UnreadableStretchSource::ReadAt(std::uint64_t offset, void* buffer, std::size_t size) {
  const std::uint64_t end = std::min<std::uint64_t>(offset + size, inner_.Size());
  if (offset < to_ && end > from_) {
    touched_ = true;
    throw platform::EFileError(errorNumber_, "Cannot read at byte " + std::to_string(offset));
  }
  return inner_.ReadAt(offset, buffer, size);
}

void MemorySink::Write(const void* data, std::size_t size) {
  bytes.append(static_cast<const char*>(data), size);
}

std::size_t MemorySource::ReadAt(std::uint64_t offset, void* buffer, std::size_t size) {
  if (offset >= bytes_.size()) {
    return 0;
  }
  const std::size_t count = std::min<std::size_t>(size, bytes_.size() - offset);
  std::memcpy(buffer, bytes_.data() + offset, count);
  return count;
}

}  // namespace testing_support
