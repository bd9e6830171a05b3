// Raw Deflate of many sources on a pool of threads. Each source is cut into
// blocks of kBlockSize; every block is compressed on its own, primed with
// the 32 KiB before it, and ends in a sync flush (the last block of a
// source: the end of the stream), so a source's blocks joined in order are
// one raw Deflate stream. A block of a larger source whose bytes would not
// compress (archive/compressibility.h) is written as stored blocks instead;
// such a block hands back only the stored blocks' headers, and its data are
// the source's own bytes, which the consumer takes from the source again.
// Each block's own Deflate block headers and flush cost some twenty bytes,
// much beside a block that shrinks to a few hundred: a run of such blocks
// (each shrunk to less than a sixteenth) is compressed again as one piece
// of the stream, up to 2 MiB, and handed on as one block that covers them.
// The bytes depend only on the data and the level, never on the number of
// threads; a source of one block or less gives exactly the bytes of a single
// zlib stream. Blocks of several small sources are compressed side by side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <vector>

#include "platform/file_handle.h"
#include "platform/worker_threads.h"

namespace archive {

// The 5-byte headers of the stored blocks that carry `size` bytes of a
// Deflate stream, in order: each is followed in the stream by as many bytes
// as its length field says. With `ends`, the last marks the stream's end;
// without, an empty stored block ends them on a byte boundary, as a sync
// flush does.
std::vector<unsigned char> StoredBlockHeaders(std::size_t size, bool ends);

class BlockDeflater {
 public:
  static constexpr std::size_t kBlockSize = std::size_t{128} * 1024;
  static constexpr std::size_t kDictionarySize = std::size_t{32} * 1024;

  static constexpr std::size_t kMostJoined = 16;

  // One block's compressed data, handed back in the order the blocks were
  // read; a joined run comes as one block over all of their data (its `in`
  // holds nothing). The output is valid only during the call.
  struct Block {
    std::uint64_t tag = 0;          // what AddSource was given
    std::uint64_t offset = 0;       // where the block's data start in the source
    std::vector<unsigned char> in;  // the dictionary, then the block's data, then room
    std::size_t dictionarySize = 0;
    std::size_t size = 0;    // of the block's data
    std::size_t blocks = 1;  // blocks of kBlockSize (the last may be short) it covers
    bool last = false;       // the last block of its source
    // Deflated: the compressed bytes. Stored: the 5-byte headers of the
    // stored blocks alone; in the stream each is followed by as many of the
    // block's bytes as its length field says.
    std::vector<unsigned char> out;
    bool stored = false;
    std::uint32_t crc = 0;  // CRC-32 of the block's data

    std::size_t Size() const { return size; }
    const unsigned char* Data() const { return in.data() + dictionarySize; }
    // The block's part of the source's Deflate stream: `out`, or for a
    // stored block its headers with the block's data put between them.
    std::vector<unsigned char> StreamBytes() const;
  };
  using Consumer = std::function<void(const Block& block)>;

  // `consumer` runs on the calling thread, inside AddSource and Finish.
  BlockDeflater(int level, unsigned threads, Consumer consumer);
  // Waits for blocks still being compressed; their results are dropped.
  ~BlockDeflater();
  BlockDeflater(const BlockDeflater&) = delete;
  BlockDeflater& operator=(const BlockDeflater&) = delete;

  // Reads `source` to its end and queues its blocks (at least one, empty
  // for an empty source). Returns the bytes read. Raises what a read, a
  // compression or the consumer raises.
  std::uint64_t AddSource(platform::File& source, std::uint64_t tag);

  // Hands every block still queued to the consumer.
  void Finish();

  // The threads that compress, free for other work of the caller's while
  // the consumer runs.
  platform::TaskPool& Pool() { return pool_; }

  // The streams kept for reuse between blocks, by level.
  struct Deflaters;

 private:
  std::unique_ptr<Block> Spare();
  void Queue(std::unique_ptr<Block> block);
  void HandOldest();
  void Hand(std::unique_ptr<Block> block);
  void Recycle(std::unique_ptr<Block> block);
  // Ends the run of blocks waiting to be joined: a run of one is handed on
  // as it is, then `after` (when set); a longer one is joined on the pool
  // and queued first, `after` behind it.
  void CloseRun(std::unique_ptr<Block> after);

  // A block on its way out, compressed (or joined) by `done`; a joined one
  // keeps the blocks it is made from until it has been handed on.
  struct Queued {
    std::unique_ptr<Block> block;
    std::future<void> done;
    std::vector<std::unique_ptr<Block>> joinedFrom;
  };

  Consumer consumer_;
  std::size_t maxQueued_;
  std::shared_ptr<Deflaters> deflaters_;
  std::deque<Queued> queued_;
  std::vector<std::unique_ptr<Block>> spare_;  // handed on, kept for reuse
  std::vector<std::unique_ptr<Block>> run_;    // compressed, small, waiting to be joined
  // Last, so that it is destroyed first: its destructor waits for the tasks.
  platform::TaskPool pool_;
};

}  // namespace archive
