// Holds an entry's data until its header is out: Deflate bytes in memory or a
// spool file, stored runs as stretches of the source to read again.
#include "archive/entry_spool.h"

#include <zlib.h>

#include <algorithm>
#include <future>
#include <utility>

#include "archive/archive_error.h"
#include "archive/crc32.h"

namespace archive {

namespace {

constexpr std::size_t kCopyBlock = std::size_t{256} * 1024;
// A stored block's header: the block type byte, then LEN and NLEN.
constexpr std::size_t kStoredHeader = 5;

std::size_t StoredLength(const unsigned char* header) {
  return static_cast<std::size_t>(header[1]) | static_cast<std::size_t>(header[2]) << 8;
}

}  // namespace

EntrySpool::EntrySpool(std::string folder, std::size_t memoryBound)
    : folder_(std::move(folder)), memoryBound_(memoryBound) {}

void EntrySpool::Append(const unsigned char* data, std::size_t size) {
  if (size == 0) {
    return;
  }
  try {
    Store(data, size);
  } catch (const platform::EFileError& error) {
    throw ESpoolFailed(error.code());
  }
  if (segments_.empty() || segments_.back().stored) {
    segments_.emplace_back();
  }
  segments_.back().size += size;
  size_ += size;
}

void EntrySpool::AppendStored(std::uint64_t sourceOffset, std::uint64_t size,
                              const std::vector<unsigned char>& headers, std::uint32_t crc) {
  // Blocks that follow each other in the source make one run, read again
  // in large pieces.
  if (segments_.empty() || !segments_.back().stored ||
      segments_.back().sourceOffset + segments_.back().size != sourceOffset) {
    Segment& run = segments_.emplace_back();
    run.stored = true;
    run.sourceOffset = sourceOffset;
    run.crc = static_cast<std::uint32_t>(crc32(0L, Z_NULL, 0));
  }
  Segment& run = segments_.back();
  run.crc = static_cast<std::uint32_t>(crc32_combine(run.crc, crc, static_cast<z_off_t>(size)));
  run.size += size;
  run.headers.insert(run.headers.end(), headers.begin(), headers.end());
  size_ += size + headers.size();
}

void EntrySpool::Store(const unsigned char* data, std::size_t size) {
  if (!file_.IsOpen() && memory_.size() + size <= memoryBound_) {
    // Reserved whole, so the vector never grows past its bound.
    memory_.reserve(memoryBound_);
    memory_.insert(memory_.end(), data, data + size);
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
}

void EntrySpool::DrainHeld(ArchiveOutput& out, std::uint64_t size,
                           std::vector<unsigned char>& buffer, const Written& written) {
  if (!file_.IsOpen()) {
    const auto count = static_cast<std::size_t>(size);
    out.Write(memory_.data() + memoryRead_, count);
    memoryRead_ += count;
    if (written) written(count);
    return;
  }
  while (size > 0) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(size, buffer.size()));
    std::size_t n = 0;
    try {
      n = file_.ReadFull(buffer.data(), want);
    } catch (const platform::EFileError& error) {
      throw ESpoolFailed(error.code());
    }
    if (n != want) {
      throw ESpoolFailed(std::make_error_code(std::errc::io_error));
    }
    out.Write(buffer.data(), n);
    if (written) written(n);
    size -= n;
  }
}

namespace {

// A piece of a stored run as read again: its bytes and their CRC-32.
struct ReadPiece {
  std::vector<unsigned char> bytes = std::vector<unsigned char>(kCopyBlock);
  std::size_t size = 0;
  std::size_t want = 0;
  std::uint32_t crc = 0;
};

// Reads the run's pieces one ahead of the one being written out, on a pool
// thread where there is one; waits for a read still running when it goes.
class ReadAhead {
 public:
  ReadAhead(platform::File& source, std::uint64_t from, std::uint64_t size,
            platform::TaskPool* pool)
      : source_(source), next_(from), end_(from + size), pool_(pool) {
    Start(pieces_[0]);
  }
  ~ReadAhead() {
    if (pending_.valid()) pending_.wait();
  }
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // The next piece, read; the one after it is started. Empty at the end.
  const ReadPiece* Next() {
    if (!pending_.valid()) return nullptr;
    pending_.get();
    ReadPiece& ready = pieces_[current_];
    current_ ^= 1U;
    if (next_ < end_) Start(pieces_[current_]);
    return &ready;
  }

 private:
  void Start(ReadPiece& piece) {
    const std::uint64_t at = next_;
    piece.want = static_cast<std::size_t>(std::min<std::uint64_t>(end_ - at, kCopyBlock));
    next_ += piece.want;
    auto read = [this, &piece, at] {
      piece.size = source_.ReadFullAt(piece.bytes.data(), piece.want, at);
      piece.crc = Crc32(0, piece.bytes.data(), piece.size);
    };
    if (pool_ != nullptr) {
      pending_ = pool_->Submit(read);
    } else {
      std::packaged_task<void()> now(read);
      pending_ = now.get_future();
      now();
    }
  }

  platform::File& source_;
  std::uint64_t next_;
  std::uint64_t end_;
  platform::TaskPool* pool_;
  ReadPiece pieces_[2];
  unsigned current_ = 0;
  std::future<void> pending_;
};

}  // namespace

void EntrySpool::DrainStored(ArchiveOutput& out, const Segment& run, platform::File& source,
                             const std::string& path, const Written& written,
                             platform::TaskPool* pool) {
  auto crc = static_cast<uLong>(crc32(0L, Z_NULL, 0));
  std::uint64_t read = 0;
  ReadAhead ahead(source, run.sourceOffset, run.size, pool);
  const ReadPiece* piece = nullptr;
  std::size_t at = 0;  // where the unwritten bytes of `piece` start
  for (std::size_t h = 0; h + kStoredHeader <= run.headers.size(); h += kStoredHeader) {
    out.Write(run.headers.data() + h, kStoredHeader);
    std::size_t length = StoredLength(run.headers.data() + h);
    if (written) written(kStoredHeader);
    while (length > 0) {
      if (piece == nullptr || at == piece->size) {
        piece = ahead.Next();
        // A file cut short since it was first read.
        if (piece == nullptr || piece->size != piece->want) {
          throw ESourceChanged(path);
        }
        crc = crc32_combine(crc, piece->crc, static_cast<z_off_t>(piece->size));
        read += piece->size;
        at = 0;
      }
      const std::size_t n = std::min(length, piece->size - at);
      out.Write(piece->bytes.data() + at, n);
      if (written) written(n);
      at += n;
      length -= n;
    }
  }
  // The bytes written must be the ones the entry's CRC-32 and the decision
  // to store them were made from.
  if (crc != run.crc || read != run.size) {
    throw ESourceChanged(path);
  }
}

void EntrySpool::DrainTo(ArchiveOutput& out, platform::File& source, const std::string& path,
                         const Written& written, platform::TaskPool* pool) {
  std::vector<unsigned char> buffer(kCopyBlock);
  if (file_.IsOpen()) {
    try {
      file_.Seek(0);
    } catch (const platform::EFileError& error) {
      throw ESpoolFailed(error.code());
    }
  }
  memoryRead_ = 0;
  for (const Segment& segment : segments_) {
    if (segment.stored) {
      DrainStored(out, segment, source, path, written, pool);
    } else {
      DrainHeld(out, segment.size, buffer, written);
    }
  }
  file_ = platform::File();
  memory_.clear();
  memoryRead_ = 0;
  segments_.clear();
  size_ = 0;
}

}  // namespace archive
