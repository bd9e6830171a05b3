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
  const bool worth = WorthDeflating(block.Data(), block.Size(), block.dictionarySize, *probe);
  deflaters.Give(kProbeLevel, std::move(probe));
  return worth ? deflaters.level : kStoreLevel;
}

// The stored blocks that carry `size` bytes of the stream: pieces of
// 65,531 bytes and a last shorter one, each behind a 5-byte header (the type
// byte with the final bit, LEN, NLEN). A block that ends the stream marks
// its last piece final; one that does not is followed by an empty stored
// block, as a sync flush is. These are the bytes zlib's level 0 gives for a
// block of the writer's sizes, made without copying the data through it.
constexpr std::size_t kStoredHeader = 5;
constexpr std::size_t kStoredPiece = 65531;

void AppendStoredHeader(std::vector<unsigned char>& headers, std::size_t length, bool final) {
  const auto len = static_cast<unsigned>(length);
  const unsigned inverse = ~len & 0xFFFFU;
  headers.insert(headers.end(),
                 {static_cast<unsigned char>(final ? 1 : 0), static_cast<unsigned char>(len & 0xFF),
                  static_cast<unsigned char>(len >> 8), static_cast<unsigned char>(inverse & 0xFF),
                  static_cast<unsigned char>(inverse >> 8)});
}

}  // namespace

std::vector<unsigned char> StoredBlockHeaders(std::size_t size, bool ends) {
  std::vector<unsigned char> headers;
  std::size_t left = size;
  do {
    const std::size_t piece = std::min(left, kStoredPiece);
    left -= piece;
    AppendStoredHeader(headers, piece, ends && left == 0);
  } while (left > 0);
  if (!ends) {
    AppendStoredHeader(headers, 0, false);
  }
  return headers;
}

namespace {

void Compress(BlockDeflater::Block& block, BlockDeflater::Deflaters& deflaters) {
  const unsigned char* data = block.Data();
  const std::size_t size = block.Size();
  block.crc = Crc32(0, data, size);
  const int level = LevelFor(block, deflaters);
  block.out.clear();
  block.stored = level == kStoreLevel && !OnlyBlock(block);
  if (block.stored) {
    block.out = StoredBlockHeaders(size, block.last);
    return;
  }
  std::unique_ptr<ZlibDeflater> deflater = deflaters.Take(level);
  deflater->Restart(block.in.data(), block.dictionarySize);
  if (level == kDefaultLevel && !OnlyBlock(block)) {
    deflater->Tune(kBlockSearch);
  }
  const auto flush = block.last ? ZlibDeflater::Flush::Finish : ZlibDeflater::Flush::Sync;
  deflater->Compress(data, size, flush, [&block](const unsigned char* bytes, std::size_t count) {
    block.out.insert(block.out.end(), bytes, bytes + count);
  });
  deflaters.Give(level, std::move(deflater));
}

// A block that Deflate shrank to less than a sixteenth of its data is
// joined with its neighbours of the same kind: beside a few hundred bytes,
// the headers and flush of a block of its own are a loss of some percent.
constexpr std::size_t kJoinRatio = 16;

bool Joinable(const BlockDeflater::Block& block) {
  return !block.stored && !OnlyBlock(block) && block.out.size() * kJoinRatio < block.Size();
}

// Compresses the run's data again as one piece of the stream, primed as
// its first block was and ended as its last.
void Join(const std::vector<const BlockDeflater::Block*>& run, BlockDeflater::Block& joined,
          BlockDeflater::Deflaters& deflaters) {
  const BlockDeflater::Block& first = *run.front();
  joined.tag = first.tag;
  joined.offset = first.offset;
  joined.last = run.back()->last;
  joined.blocks = run.size();
  std::unique_ptr<ZlibDeflater> deflater = deflaters.Take(deflaters.level);
  deflater->Restart(first.in.data(), first.dictionarySize);
  if (deflaters.level == kDefaultLevel) {
    deflater->Tune(kBlockSearch);
  }
  uLong crc = crc32(0L, Z_NULL, 0);
  for (std::size_t i = 0; i < run.size(); ++i) {
    const BlockDeflater::Block& block = *run[i];
    const auto flush = i + 1 < run.size() ? ZlibDeflater::Flush::None
                       : joined.last      ? ZlibDeflater::Flush::Finish
                                          : ZlibDeflater::Flush::Sync;
    deflater->Compress(block.Data(), block.Size(), flush,
                       [&joined](const unsigned char* bytes, std::size_t count) {
                         joined.out.insert(joined.out.end(), bytes, bytes + count);
                       });
    crc = crc32_combine(crc, block.crc, static_cast<z_off_t>(block.Size()));
    joined.size += block.Size();
  }
  joined.crc = static_cast<std::uint32_t>(crc);
  deflaters.Give(deflaters.level, std::move(deflater));
}

}  // namespace

std::vector<unsigned char> BlockDeflater::Block::StreamBytes() const {
  if (!stored) {
    return out;
  }
  std::vector<unsigned char> bytes;
  bytes.reserve(out.size() + Size());
  std::size_t from = dictionarySize;
  for (std::size_t h = 0; h + kStoredHeader <= out.size(); h += kStoredHeader) {
    bytes.insert(bytes.end(), out.begin() + static_cast<std::ptrdiff_t>(h),
                 out.begin() + static_cast<std::ptrdiff_t>(h + kStoredHeader));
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

std::unique_ptr<BlockDeflater::Block> BlockDeflater::Spare() {
  if (spare_.empty()) {
    auto block = std::make_unique<Block>();
    block->in.resize(kDictionarySize + kBlockSize);
    return block;
  }
  std::unique_ptr<Block> block = std::move(spare_.back());
  spare_.pop_back();
  block->out.clear();
  block->stored = false;
  return block;
}

std::uint64_t BlockDeflater::AddSource(platform::File& source, std::uint64_t tag) {
  // A block is queued only once the next one has been read, so that the
  // last block is known as such: a source of exactly one block must end
  // its stream in that block.
  std::unique_ptr<Block> next = Spare();
  next->dictionarySize = 0;
  next->size = source.ReadFull(next->in.data(), kBlockSize);
  std::uint64_t total = next->size;
  for (;;) {
    std::unique_ptr<Block> block = std::move(next);
    block->tag = tag;
    block->offset = total - block->Size();
    block->last = block->Size() < kBlockSize;
    if (!block->last) {
      // Only the last block of a source can be short, so the dictionary
      // always comes from one whole block.
      next = Spare();
      next->dictionarySize = kDictionarySize;
      const unsigned char* end = block->Data() + block->Size();
      std::copy(end - kDictionarySize, end, next->in.begin());
      next->size = source.ReadFull(next->in.data() + kDictionarySize, kBlockSize);
      total += next->size;
      block->last = next->size == 0;
    }
    const bool last = block->last;
    Queue(std::move(block));
    if (last) {
      if (next) {
        spare_.push_back(std::move(next));
      }
      return total;
    }
  }
}

void BlockDeflater::Queue(std::unique_ptr<Block> block) {
  while (queued_.size() >= maxQueued_) {
    HandOldest();
  }
  // The block stays in the queue, and the pool (destroyed first) waits for
  // its task, so the task may hold it by address.
  Block* compressed = block.get();
  Queued queued;
  queued.done =
      pool_.Submit([compressed, deflaters = deflaters_] { Compress(*compressed, *deflaters); });
  queued.block = std::move(block);
  queued_.push_back(std::move(queued));
}

void BlockDeflater::HandOldest() {
  Queued oldest = std::move(queued_.front());
  queued_.pop_front();
  oldest.done.get();
  if (!oldest.joinedFrom.empty()) {
    // The joined block holds no data of its own: only its parts are kept.
    consumer_(*oldest.block);
    for (auto& block : oldest.joinedFrom) {
      Recycle(std::move(block));
    }
    return;
  }
  if (!Joinable(*oldest.block)) {
    // A file's last block, however little it shrank, goes with the run
    // before it: on its own it would cost the run's flush and a header of
    // its own, a loss of some percent beside a run of a few hundred bytes.
    // Stored bytes stay apart: they are read again from the file.
    if (oldest.block->last && !oldest.block->stored && !run_.empty()) {
      run_.push_back(std::move(oldest.block));
      CloseRun(nullptr);
      return;
    }
    CloseRun(std::move(oldest.block));
    return;
  }
  const bool last = oldest.block->last;
  run_.push_back(std::move(oldest.block));
  if (last || run_.size() == kMostJoined) {
    CloseRun(nullptr);
  }
}

void BlockDeflater::Hand(std::unique_ptr<Block> block) {
  consumer_(*block);
  Recycle(std::move(block));
}

void BlockDeflater::Recycle(std::unique_ptr<Block> block) {
  // Kept for the next blocks read: no allocation, no clearing of buffers.
  if (spare_.size() < maxQueued_ + 2) {
    spare_.push_back(std::move(block));
  }
}

void BlockDeflater::CloseRun(std::unique_ptr<Block> after) {
  if (run_.size() <= 1) {
    if (!run_.empty()) {
      Hand(std::move(run_.front()));
      run_.clear();
    }
    if (after) {
      Hand(std::move(after));
    }
    return;
  }
  // The joined run goes out before anything still queued, and `after`
  // right behind it; the pool joins it while the blocks after it are
  // compressed.
  if (after) {
    std::promise<void> ready;
    ready.set_value();
    Queued next;
    next.block = std::move(after);
    next.done = ready.get_future();
    queued_.push_front(std::move(next));
  }
  Queued joined;
  joined.block = std::make_unique<Block>();
  std::vector<const Block*> parts;
  parts.reserve(run_.size());
  for (const auto& block : run_) {
    parts.push_back(block.get());
  }
  Block* target = joined.block.get();
  joined.done = pool_.Submit([parts = std::move(parts), target, deflaters = deflaters_] {
    Join(parts, *target, *deflaters);
  });
  joined.joinedFrom = std::move(run_);
  run_.clear();
  queued_.push_front(std::move(joined));
}

void BlockDeflater::Finish() {
  while (!queued_.empty() || !run_.empty()) {
    if (queued_.empty()) {
      CloseRun(nullptr);
    } else {
      HandOldest();
    }
  }
}

}  // namespace archive
