// Holds an entry's compressed data, in memory or a spool file, until its header is out.
#include "archive/entry_spool.h"

#include <algorithm>
#include <utility>

#include "archive/archive_error.h"

namespace archive {

namespace {

constexpr std::size_t kCopyBlock = std::size_t{256} * 1024;

}  // namespace

EntrySpool::EntrySpool(std::string folder, std::size_t memoryBound)
    : folder_(std::move(folder)), memoryBound_(memoryBound) {}

void EntrySpool::Append(const unsigned char* data, std::size_t size) {
  try {
    Store(data, size);
  } catch (const platform::EFileError& error) {
    throw ESpoolFailed(error.code());
  }
}

void EntrySpool::Store(const unsigned char* data, std::size_t size) {
  if (!file_.IsOpen() && memory_.size() + size <= memoryBound_) {
    // Reserved whole, so the vector never grows past its bound.
    memory_.reserve(memoryBound_);
    memory_.insert(memory_.end(), data, data + size);
    size_ += size;
    return;
  }
  if (!file_.IsOpen()) {
    file_ = platform::File(folder_, platform::File::Mode::UnnamedInFolder);
    if (file_.Write(memory_.data(), memory_.size()) != memory_.size()) {
      throw ENotEnoughRoom(file_.ShortWriteCause());
    }
    memory_.clear();
    memory_.shrink_to_fit();
  }
  if (file_.Write(data, size) != size) {
    throw ENotEnoughRoom(file_.ShortWriteCause());
  }
  size_ += size;
}

void EntrySpool::DrainTo(ArchiveOutput& out) {
  if (file_.IsOpen()) {
    std::vector<unsigned char> block(kCopyBlock);
    std::uint64_t left = size_;
    try {
      file_.Seek(0);
    } catch (const platform::EFileError& error) {
      throw ESpoolFailed(error.code());
    }
    while (left > 0) {
      const std::size_t want =
          static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
      std::size_t n = 0;
      try {
        n = file_.ReadFull(block.data(), want);
      } catch (const platform::EFileError& error) {
        throw ESpoolFailed(error.code());
      }
      if (n != want) {
        throw ESpoolFailed(std::make_error_code(std::errc::io_error));
      }
      out.Write(block.data(), n);
      left -= n;
    }
    file_ = platform::File();
  } else {
    out.Write(memory_.data(), memory_.size());
    memory_.clear();
  }
  size_ = 0;
}

}  // namespace archive
