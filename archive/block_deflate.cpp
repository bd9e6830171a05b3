// Raw Deflate of many sources, block by block, on a pool of threads.
#include "archive/block_deflate.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

#include "archive/compressibility.h"
#include "archive/crc32.h"
#include "archive/zlib_deflate.h"

namespace archive {

// Deflate streams kept for reuse, by level: each needs some 300 KiB, so a
// stream is made once per thread that needs one, not once per block.
struct BlockDeflater::Deflaters {
  explicit Deflaters(int packLevel) : level(packLevel) {}

  std::unique_ptr<ZlibDeflater> Take(int wanted) {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      auto& pool = idle[wanted];
      if (!pool.empty()) {
        std::unique_ptr<ZlibDeflater> deflater = std::move(pool.back());
        pool.pop_back();
        return deflater;
      }
    }
    return std::make_unique<ZlibDeflater>(wanted);
  }

  void Give(int wanted, std::unique_ptr<ZlibDeflater> deflater) {
    const std::lock_guard<std::mutex> lock(mutex);
    idle[wanted].push_back(std::move(deflater));
  }

  int level;
  std::mutex mutex;
  std::map<int, std::vector<std::unique_ptr<ZlibDeflater>>> idle;
};

namespace {

// Level 1 for the probe of compressibility, level 0 for stored blocks.
constexpr int kProbeLevel = 1;
constexpr int kStoreLevel = 0;

// Blocks of a larger source at the default level follow at most 96 hash
// chain links, where zlib's level 6 follows 128: on text about a tenth less
// time for about half a percent more output. A source of one block keeps
// zlib's own settings and bytes.
constexpr int kDefaultLevel = 6;
constexpr ZlibDeflater::Search kBlockSearch{8, 16, 128, 96};

// The whole of a source no larger than one block.
bool OnlyBlock(const BlockDeflater::Block& block) {
  return block.dictionarySize == 0 && block.last;
}

// A block that would not compress is written as stored blocks: still part
// of the source's one Deflate stream, at the cost of a copy instead of a
// search for matches that are not there. A source of one block keeps
// zlib's own bytes.
int LevelFor(const BlockDeflater::Block& block, BlockDeflater::Deflaters& deflaters) {
  if (OnlyBlock(block) || deflaters.level == kStoreLevel) {
    return deflaters.level;
  }
  std::unique_ptr<ZlibDeflater> probe = deflaters.Take(kProbeLevel);
  const bool worth = WorthDeflating(block.in.data() + block.dictionarySize, block.Size(),
                                    block.dictionarySize, *probe);
  deflaters.Give(kProbeLevel, std::move(probe));
  return worth ? deflaters.level : kStoreLevel;
}

// Reads zlib's stored blocks as they come out and keeps their headers
// alone: the data between them are the input's bytes, in order.
class StoredHeaders {
 public:
  static constexpr std::size_t kHeader = 5;  // type byte, LEN, NLEN

  explicit StoredHeaders(std::vector<unsigned char>& headers) : headers_(headers) {}

  void Take(const unsigned char* bytes, std::size_t count) {
    while (count > 0 && valid_) {
      if (skip_ > 0) {
        const std::size_t n = std::min(skip_, count);
        skip_ -= n;
        data_ += n;
        bytes += n;
        count -= n;
        continue;
      }
      headers_.push_back(*bytes++);
      --count;
      if (++filled_ == kHeader) {
        filled_ = 0;
        Check();
      }
    }
  }

  // Whether the output was stored blocks alone, over exactly `size` bytes.
  bool Covers(std::size_t size) const {
    return valid_ && filled_ == 0 && skip_ == 0 && data_ == size;
  }

 private:
  void Check() {
    const unsigned char* header = headers_.data() + headers_.size() - kHeader;
    const unsigned length = header[1] | header[2] << 8;
    const unsigned inverse = header[3] | header[4] << 8;
    // Type 00 (stored) with only the final bit, on a byte boundary.
    valid_ = (header[0] & ~1U) == 0 && (length ^ inverse) == 0xFFFFU;
    skip_ = length;
  }

  std::vector<unsigned char>& headers_;
  std::size_t filled_ = 0;
  std::size_t skip_ = 0;
  std::size_t data_ = 0;
  bool valid_ = true;
};

void Compress(BlockDeflater::Block& block, BlockDeflater::Deflaters& deflaters) {
  const unsigned char* data = block.in.data() + block.dictionarySize;
  const std::size_t size = block.Size();
  block.crc = Crc32(0, data, size);
  const int level = LevelFor(block, deflaters);
  std::unique_ptr<ZlibDeflater> deflater = deflaters.Take(level);
  // Stored blocks refer to nothing before them.
  deflater->Restart(block.in.data(), level == kStoreLevel ? 0 : block.dictionarySize);
  if (level == kDefaultLevel && !OnlyBlock(block)) {
    deflater->Tune(kBlockSearch);
  }
  const auto flush = block.last ? ZlibDeflater::Flush::Finish : ZlibDeflater::Flush::Sync;
  block.out.clear();
  block.stored = false;
  if (level == kStoreLevel) {
    StoredHeaders headers(block.out);
    deflater->Compress(
        data, size, flush,
        [&headers](const unsigned char* bytes, std::size_t count) { headers.Take(bytes, count); });
    block.stored = headers.Covers(size);
    if (!block.stored) {
      // Not the stored blocks expected: keep zlib's bytes as they are.
      block.out.clear();
      deflater->Restart(nullptr, 0);
    }
  }
  if (!block.stored) {
    deflater->Compress(data, size, flush, [&block](const unsigned char* bytes, std::size_t count) {
      block.out.insert(block.out.end(), bytes, bytes + count);
    });
  }
  deflaters.Give(level, std::move(deflater));
}

}  // namespace

std::vector<unsigned char> BlockDeflater::Block::StreamBytes() const {
  if (!stored) {
    return out;
  }
  std::vector<unsigned char> bytes;
  bytes.reserve(out.size() + Size());
  std::size_t from = dictionarySize;
  for (std::size_t h = 0; h + StoredHeaders::kHeader <= out.size(); h += StoredHeaders::kHeader) {
    bytes.insert(bytes.end(), out.begin() + static_cast<std::ptrdiff_t>(h),
                 out.begin() + static_cast<std::ptrdiff_t>(h + StoredHeaders::kHeader));
    const std::size_t length = out[h + 1] | static_cast<std::size_t>(out[h + 2]) << 8;
    bytes.insert(bytes.end(), in.begin() + static_cast<std::ptrdiff_t>(from),
                 in.begin() + static_cast<std::ptrdiff_t>(from + length));
    from += length;
  }
  return bytes;
}

BlockDeflater::BlockDeflater(int level, unsigned threads, Consumer consumer)
    : consumer_(std::move(consumer)),
      // Two blocks per thread keep every thread busy while the caller reads
      // and writes; more would only cost memory.
      maxQueued_(std::size_t{2} * std::max(threads, 1U)),
      deflaters_(std::make_shared<Deflaters>(level)),
      pool_(threads) {}

BlockDeflater::~BlockDeflater() = default;

std::uint64_t BlockDeflater::AddSource(platform::File& source, std::uint64_t tag) {
  // A block is queued only once the next one has been read, so that the
  // last block is known as such: a source of exactly one block must end
  // its stream in that block.
  auto next = std::make_unique<Block>();
  next->in.resize(kBlockSize);
  next->in.resize(source.ReadFull(next->in.data(), kBlockSize));
  std::uint64_t total = next->in.size();
  for (;;) {
    std::unique_ptr<Block> block = std::move(next);
    block->tag = tag;
    block->offset = total - block->Size();
    block->last = block->Size() < kBlockSize;
    if (!block->last) {
      // Only the last block of a source can be short, so the dictionary
      // always comes from one whole block.
      next = std::make_unique<Block>();
      next->dictionarySize = kDictionarySize;
      next->in.resize(kDictionarySize + kBlockSize);
      std::copy(block->in.end() - kDictionarySize, block->in.end(), next->in.begin());
      const std::size_t n = source.ReadFull(next->in.data() + kDictionarySize, kBlockSize);
      next->in.resize(kDictionarySize + n);
      total += n;
      block->last = n == 0;
    }
    const bool last = block->last;
    Queue(std::move(block));
    if (last) {
      return total;
    }
  }
}

void BlockDeflater::Queue(std::unique_ptr<Block> block) {
  while (queued_.size() >= maxQueued_) {
    HandOldest();
  }
  std::shared_ptr<Block> shared(std::move(block));
  std::future<void> done =
      pool_.Submit([shared, deflaters = deflaters_] { Compress(*shared, *deflaters); });
  queued_.emplace_back(std::move(shared), std::move(done));
}

void BlockDeflater::HandOldest() {
  auto [block, done] = std::move(queued_.front());
  queued_.pop_front();
  done.get();
  consumer_(*block);
}

void BlockDeflater::Finish() {
  while (!queued_.empty()) {
    HandOldest();
  }
}

}  // namespace archive
