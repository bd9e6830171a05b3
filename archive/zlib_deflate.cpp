// Raw Deflate through one zlib stream.
#include "archive/zlib_deflate.h"

#include <algorithm>
#include <limits>

#include "archive/archive_error.h"

namespace archive {

namespace {

constexpr std::size_t kOutputSize = std::size_t{64} * 1024;
constexpr int kRawWindowBits = -15;
constexpr int kMemoryLevel = 8;

}  // namespace

ZlibDeflater::ZlibDeflater(int level) : out_(kOutputSize) {
  if (deflateInit2(&stream_, level, Z_DEFLATED, kRawWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    throw EZCompressionError();
  }
}

ZlibDeflater::~ZlibDeflater() { deflateEnd(&stream_); }

void ZlibDeflater::Restart(const unsigned char* dictionary, std::size_t size) {
  if (deflateReset(&stream_) != Z_OK ||
      (size > 0 && deflateSetDictionary(&stream_, dictionary, static_cast<uInt>(size)) != Z_OK)) {
    throw EZCompressionError();
  }
}

void ZlibDeflater::Tune(const Search& search) {
  if (deflateTune(&stream_, search.goodLength, search.maxLazy, search.niceLength,
                  search.maxChain) != Z_OK) {
    throw EZCompressionError();
  }
}

void ZlibDeflater::Compress(const unsigned char* data, std::size_t size, Flush mode,
                            const Sink& sink) {
  const int endFlush = mode == Flush::Finish ? Z_FINISH
                       : mode == Flush::Sync ? Z_SYNC_FLUSH
                                             : Z_NO_FLUSH;
  // zlib counts input in uInt; feed very large blocks in slices.
  constexpr std::size_t kSlice = std::numeric_limits<uInt>::max();
  do {
    const std::size_t slice = std::min(size, kSlice);
    const bool last = slice == size;
    const int flush = last ? endFlush : Z_NO_FLUSH;
    stream_.next_in = const_cast<Bytef*>(data);  // zlib's API is not const-correct
    stream_.avail_in = static_cast<uInt>(slice);
    int result = Z_OK;
    do {
      stream_.next_out = out_.data();
      stream_.avail_out = static_cast<uInt>(out_.size());
      result = deflate(&stream_, flush);
      // Z_BUF_ERROR only says that no progress was possible this call.
      if (result < 0 && result != Z_BUF_ERROR) {
        throw EZCompressionError();
      }
      const std::size_t produced = out_.size() - stream_.avail_out;
      if (produced > 0) {
        sink(out_.data(), produced);
      } else if (flush == Z_FINISH && result == Z_BUF_ERROR) {
        throw EZCompressionError();  // a stream that cannot end would loop forever
      }
    } while (stream_.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
    data += slice;
    size -= slice;
  } while (size > 0);
}

std::uint64_t ZlibDeflater::Bound(std::uint64_t size) {
  // zlib takes and gives the size as uLong, which is 32 bits on Windows: a
  // larger source is bounded piece by piece, each piece small enough that
  // its bound fits (the sum of the pieces' bounds is at least the whole's).
  constexpr std::uint64_t kPiece = sizeof(uLong) >= sizeof(std::uint64_t)
                                       ? std::numeric_limits<std::uint64_t>::max()
                                       : std::uint64_t{1} << 30;
  std::uint64_t bound = 0;
  for (; size > kPiece; size -= kPiece) {
    bound += deflateBound(&stream_, static_cast<uLong>(kPiece));
  }
  return bound + deflateBound(&stream_, static_cast<uLong>(size));
}

}  // namespace archive
