// Deflate in parallel blocks: the same bytes for any thread count, zlib's
// own bytes for a file of one block or less, one valid stream otherwise;
// entry data held beyond the memory bound wait in a file with no name.
#include <gtest/gtest.h>
#include <zlib.h>

#include <set>
#include <string>
#include <vector>

#include "archive/archive_error.h"
#include "archive/block_deflate.h"
#include "archive/compressibility.h"
#include "archive/zlib_deflate.h"
#include "interfaces/archive_sink.h"
#include "platform/file_handle.h"
#include "system_values.h"
#include "test_support.h"
#include "writer_fixtures.h"
#include "writer_zip_view.h"
#include "zlib_reference.h"

namespace {

using archive::BlockDeflater;
using testing_support::ListFolder;
using testing_support::RandomBytes;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;
using zlib_reference::Crc32;
using zlib_reference::RawDeflate;
using zlib_reference::RawInflate;

constexpr std::size_t kBlock = BlockDeflater::kBlockSize;

// Text with long-range repeats, as documents have.
std::string Text(std::size_t size) {
  std::string text;
  std::uint32_t state = 7;
  while (text.size() < size) {
    state = state * 1103515245U + 12345U;
    text += "line " + std::to_string((state >> 8) % 5000) + " of the quarterly report, page " +
            std::to_string((state >> 20) % 40) + "\n";
  }
  text.resize(size);
  return text;
}

struct Compressed {
  std::string data;
  std::uint32_t crc = 0;
  std::size_t blocks = 0;  // of the source, covered by what was handed on
  std::size_t handed = 0;  // blocks handed on (a joined run is one)
};

Compressed BlockDeflate(const std::string& path, unsigned threads) {
  Compressed result;
  uLong crc = crc32(0L, Z_NULL, 0);
  BlockDeflater deflater(6, threads, [&](const BlockDeflater::Block& block) {
    const std::vector<unsigned char> stream = block.StreamBytes();
    result.data.append(reinterpret_cast<const char*>(stream.data()), stream.size());
    crc = crc32_combine(crc, block.crc, static_cast<z_off_t>(block.Size()));
    result.blocks += block.blocks;
    ++result.handed;
  });
  platform::File source(path, platform::File::Mode::Read);
  deflater.AddSource(source, 0);
  deflater.Finish();
  result.crc = static_cast<std::uint32_t>(crc);
  return result;
}

// Blocks of text and of random bytes in turn, as in a folder of documents
// and photos packed into one file.
std::string Mixed(int blocks) {
  std::string data;
  for (int i = 0; i < blocks; ++i) {
    data += i % 2 == 0 ? Text(kBlock) : RandomBytes(kBlock, static_cast<std::uint32_t>(i));
  }
  return data;
}

// One random run repeated: only the search for matches can compress it.
std::string Repeated(std::size_t run, std::size_t size) {
  const std::string once = RandomBytes(run, 5);
  std::string data;
  while (data.size() < size) {
    data += once;
  }
  data.resize(size);
  return data;
}

// The writer reserves Zip64 room in a local header by this bound, so it
// must not wrap where zlib counts sizes in 32 bits (Windows).
TEST(ZlibDeflaterBound, CoversSourcesPastFourGiB) {
  archive::ZlibDeflater deflater(6);
  for (const std::uint64_t size : {std::uint64_t{0xFFFFFFFF} - 4096, std::uint64_t{0xFFFFFFFF},
                                   std::uint64_t{5} << 30, std::uint64_t{1} << 40}) {
    SCOPED_TRACE(size);
    EXPECT_GT(deflater.Bound(size), size);
    EXPECT_LT(deflater.Bound(size), size + size / 100 + 1024);
  }
}

TEST(ParallelDeflate, OneBlockOrLessGivesZlibsOwnBytes) {
  TempDir dir;
  for (const std::size_t size :
       {std::size_t{0}, std::size_t{1}, std::size_t{1000}, kBlock - 1, kBlock}) {
    SCOPED_TRACE(size);
    const std::string data = size % 2 == 0 ? Text(size) : RandomBytes(size, 4);
    WriteFile(dir / "f", data);
    for (const unsigned threads : {1U, 2U}) {
      const Compressed c = BlockDeflate(dir / "f", threads);
      EXPECT_EQ(c.blocks, 1U);
      EXPECT_EQ(c.handed, 1U);
      EXPECT_TRUE(c.data == RawDeflate(data));
      EXPECT_EQ(c.crc, Crc32(data));
    }
  }
  EXPECT_EQ(RawDeflate(""), std::string("\x03\x00", 2));
}

TEST(ParallelDeflate, ManyBlocksMakeOneStreamWithTheSameBytesForAnyThreadCount) {
  TempDir dir;
  struct Case {
    const char* label;
    std::string data;
  };
  const Case cases[] = {
      {"text of many blocks", Text(5 * kBlock * 4 + 777)},
      {"exactly two blocks", Text(2 * kBlock)},
      {"one block and a byte", Text(kBlock + 1)},
      {"random", RandomBytes(3 * kBlock + 5, 9)},
      {"text and random bytes in turn", Mixed(6)},
      {"a random run repeated", Repeated(4096, 3 * kBlock + 5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    WriteFile(dir / "f", c.data);
    const Compressed one = BlockDeflate(dir / "f", 1);
    EXPECT_EQ(one.blocks, (c.data.size() + kBlock - 1) / kBlock);
    EXPECT_TRUE(RawInflate(one.data, c.data.size()) == c.data);
    EXPECT_EQ(one.crc, Crc32(c.data));
    for (const unsigned threads : {2U, 3U, 8U}) {
      EXPECT_TRUE(BlockDeflate(dir / "f", threads).data == one.data) << threads << " threads";
    }
  }
}

TEST(ParallelDeflate, TextStaysWithinOnePercentOfOneStream) {
  TempDir dir;
  const std::string text = Text(std::size_t{8} << 20);
  WriteFile(dir / "f", text);
  const double blocks = static_cast<double>(BlockDeflate(dir / "f", 2).data.size());
  const double single = static_cast<double>(RawDeflate(text).size());
  EXPECT_LE(blocks, single * 1.01) << blocks << " against " << single;
}

// Whether a block is searched for matches or stored is decided from its own
// bytes: what Deflate can shrink is deflated, noise is stored.
TEST(ParallelDeflate, OnlyBlocksThatWouldNotCompressAreStored) {
  struct Case {
    const char* label;
    std::string data;
    bool worth;
  };
  std::string sixteenValues = RandomBytes(kBlock, 8);
  for (char& c : sixteenValues) c = static_cast<char>(c & 0x0f);
  // Every byte value as often as noise has it, but only 64 different
  // records of 8 bytes: short repeats alone make it compress.
  const std::string records = RandomBytes(std::size_t{64} * 8, 11);
  std::string fewRecords;
  std::uint32_t pick = 3;
  while (fewRecords.size() < kBlock) {
    pick = pick * 1103515245U + 12345U;
    fewRecords += records.substr(std::size_t{(pick >> 16) % 64} * 8, 8);
  }
  const Case cases[] = {
      {"random bytes", RandomBytes(kBlock, 3), false},
      {"text", Text(kBlock), true},
      {"zeros", std::string(kBlock, '\0'), true},
      {"random bytes of sixteen values", sixteenValues, true},
      {"64 random records of 8 bytes in any order", fewRecords, true},
      {"a random 4 KiB run repeated", Repeated(4096, kBlock), true},
      {"a random 12 KiB run repeated", Repeated(12 * 1024, kBlock), true},
      {"a random 20 KiB run repeated", Repeated(20 * 1024, kBlock), true},
      {"a random 32000-byte run repeated", Repeated(32000, kBlock), true},
      // Farther apart than Deflate's 32 KiB window: no Deflate finds the
      // repeats (see below), so nothing is lost by storing.
      {"a random 64 KiB run repeated", Repeated(64 * 1024, kBlock), false},
      {"a short block", RandomBytes(100, 4), true},
      {"empty", "", true},
  };
  archive::ZlibDeflater probe(1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto* bytes = reinterpret_cast<const unsigned char*>(c.data.data());
    EXPECT_EQ(archive::WorthDeflating(bytes, c.data.size(), 0, probe), c.worth);
    EXPECT_EQ(archive::WorthDeflating(bytes, c.data.size(), 0, probe), c.worth) << "a second time";
  }
  const std::string far = Repeated(64 * 1024, 4 * kBlock);
  EXPECT_GE(RawDeflate(far).size(), far.size());
}

// A block after the first is judged with the 32 KiB before it, as its
// Deflate is primed: a repeat that reaches back into them is seen, one
// that reaches back farther than Deflate's window is not.
TEST(ParallelDeflate, TheStoreDecisionSeesTheWindowBeforeTheBlock) {
  constexpr std::size_t kWindow = 32 * 1024;
  struct Case {
    std::size_t period;
    bool worth;
  };
  const Case cases[] = {{1000, true},          {4096, true},      {16 * 1024, true},
                        {16 * 1024 + 1, true}, {20 * 1024, true}, {24 * 1024, true},
                        {30 * 1024, true},     {32000, true},     {40 * 1024, false},
                        {64 * 1024, false}};
  archive::ZlibDeflater probe(1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.period);
    // The block starts mid-run, as the blocks of a large file do.
    const std::string data = Repeated(c.period, 3 * kWindow + kBlock).substr(2 * kWindow);
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    EXPECT_EQ(archive::WorthDeflating(bytes + kWindow, kBlock, kWindow, probe), c.worth);
  }
}

// Stored blocks cost no size: the stream stays within 1% of one zlib stream
// of the whole data, and data that only the search for matches can shrink
// still shrinks.
TEST(ParallelDeflate, StoredBlocksKeepTheSizeOfOneStream) {
  TempDir dir;
  struct Case {
    const char* label;
    std::string data;
  };
  const Case cases[] = {
      {"text and random bytes in turn", Mixed(16)},
      {"random bytes", RandomBytes(8 * kBlock, 12)},
      {"a random 4 KiB run repeated", Repeated(4096, 8 * kBlock)},
      {"a random 64 KiB run repeated", Repeated(64 * 1024, 8 * kBlock)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    WriteFile(dir / "f", c.data);
    const double blocks = static_cast<double>(BlockDeflate(dir / "f", 2).data.size());
    const double single = static_cast<double>(RawDeflate(c.data).size());
    EXPECT_LE(blocks, single * 1.01) << blocks << " against " << single;
  }
  WriteFile(dir / "f", Repeated(4096, 8 * kBlock));
  EXPECT_LT(BlockDeflate(dir / "f", 2).data.size(), 8 * kBlock / 20);
}

// Stored blocks are framed as zlib's level 0 frames a block of the
// writer's sizes, so their bytes are the same whichever makes them.
TEST(ParallelDeflate, StoredBlockHeadersAreZlibsLevelZeroFraming) {
  struct Case {
    std::size_t size;
    bool ends;
  };
  const Case cases[] = {{kBlock, false},   {kBlock, true},        {1, true},
                        {65530, true},     {65531, true},         {65532, true},
                        {2 * 65531, true}, {2 * 65531 + 1, true}, {kBlock - 1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + (c.ends ? " ending" : ""));
    const std::string data = RandomBytes(c.size, 6);
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    std::string zlibs;
    archive::ZlibDeflater store(0);
    store.Compress(
        bytes, data.size(),
        c.ends ? archive::ZlibDeflater::Flush::Finish : archive::ZlibDeflater::Flush::Sync,
        [&zlibs](const unsigned char* out, std::size_t count) {
          zlibs.append(reinterpret_cast<const char*>(out), count);
        });
    const std::vector<unsigned char> headers = archive::StoredBlockHeaders(c.size, c.ends);
    std::string ours;
    std::size_t from = 0;
    for (std::size_t h = 0; h + 5 <= headers.size(); h += 5) {
      ours.append(reinterpret_cast<const char*>(headers.data() + h), 5);
      const std::size_t length = headers[h + 1] | static_cast<std::size_t>(headers[h + 2]) << 8;
      ours.append(data, from, length);
      from += length;
    }
    EXPECT_EQ(from, c.size);
    EXPECT_TRUE(ours == zlibs);
  }
}

// A block that shrinks to a few hundred bytes would lose some percent to
// its own Deflate headers and flush: runs of them are joined, so a random
// run repeated at any period Deflate sees stays within 1% of one stream.
TEST(ParallelDeflate, ShortPeriodsStayWithinOnePercentOfOneStream) {
  TempDir dir;
  for (const std::size_t period : {std::size_t{1}, std::size_t{7}, std::size_t{300},
                                   std::size_t{4096}, std::size_t{8192}, std::size_t{20000}}) {
    SCOPED_TRACE(period);
    const std::string data = Repeated(period, 40 * kBlock + 17);
    WriteFile(dir / "f", data);
    const Compressed two = BlockDeflate(dir / "f", 2);
    EXPECT_EQ(two.blocks, 41U);
    // Joined runs, and at most the first block (before the period's first
    // repeat) and the last short one on their own.
    EXPECT_LE(two.handed, (41 + BlockDeflater::kMostJoined - 1) / BlockDeflater::kMostJoined + 2);
    EXPECT_TRUE(RawInflate(two.data, data.size()) == data);
    EXPECT_EQ(two.crc, Crc32(data));
    const double single = static_cast<double>(RawDeflate(data).size());
    EXPECT_LE(static_cast<double>(two.data.size()), single * 1.01)
        << two.data.size() << " against " << single;
    for (const unsigned threads : {1U, 3U}) {
      EXPECT_TRUE(BlockDeflate(dir / "f", threads).data == two.data) << threads << " threads";
    }
  }
}

// A file's short last block that Deflate barely shrinks goes with the run
// before it: on its own it would cost that run's flush and a block header
// of its own, which beside a file that compresses to a few hundred bytes
// is more than 1%.
TEST(ParallelDeflate, AShortLastBlockGoesWithTheRunBeforeIt) {
  TempDir dir;
  for (const std::size_t blocks : {std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
    for (const std::size_t tail : {std::size_t{1}, std::size_t{13}, std::size_t{200}}) {
      SCOPED_TRACE(std::to_string(blocks) + " blocks and " + std::to_string(tail));
      const std::string data = Repeated(29, blocks * kBlock + tail);
      WriteFile(dir / "f", data);
      const Compressed one = BlockDeflate(dir / "f", 1);
      EXPECT_EQ(one.handed, 1U);
      EXPECT_TRUE(RawInflate(one.data, data.size()) == data);
      EXPECT_EQ(one.crc, Crc32(data));
      const double single = static_cast<double>(RawDeflate(data).size());
      EXPECT_LE(static_cast<double>(one.data.size()), single * 1.01)
          << one.data.size() << " against " << single;
      EXPECT_TRUE(BlockDeflate(dir / "f", 3).data == one.data);
    }
  }
}

// The writer's archive is the same for any thread count, small files and
// large side by side.
TEST(ParallelDeflate, WriterGivesTheSameArchiveForAnyThreadCount) {
  TempDir dir;
  std::vector<std::string> files;
  for (int i = 0; i < 60; ++i) {
    const std::string path = dir / ("s" + std::to_string(i));
    WriteFile(path, i % 2 == 0 ? Text(static_cast<std::size_t>(i) * 101)
                               : RandomBytes(static_cast<std::size_t>(i) * 53,
                                             static_cast<std::uint32_t>(i)));
    files.push_back(path);
    if (i == 30) {
      WriteFile(dir / "large", Text(3 * kBlock + 99));
      files.push_back(dir / "large");
    }
  }
  std::string first;
  for (const unsigned threads : {1U, 2U, 8U}) {
    archive::PackSettings settings;
    settings.threads = threads;
    ASSERT_EQ(
        writer_test::PackToFile(dir / ("out" + std::to_string(threads) + ".zip"), files, settings)
            .entries.size(),
        61U);
    const std::string bytes = ReadFile(dir / ("out" + std::to_string(threads) + ".zip"));
    if (first.empty()) {
      first = bytes;
    } else {
      EXPECT_TRUE(bytes == first) << threads << " threads";
    }
  }
}

// A sink that looks into the spool folder on every write, as a person
// watching the disk would.
class WatchingSink final : public interfaces::IArchiveSink {
 public:
  explicit WatchingSink(std::string folder) : folder_(std::move(folder)) {}
  void Write(const void* data, std::size_t size) override {
    bytes.append(static_cast<const char*>(data), size);
    for (const auto& name : ListFolder(folder_)) seen.insert(name);
  }
  std::string bytes;
  std::set<std::string> seen;

 private:
  std::string folder_;
};

TEST(ParallelDeflate, LargeEntriesWaitInAFileWithNoName) {
  TempDir sources;
  TempDir spool;
  WriteFile(sources / "big.bin", RandomBytes(std::size_t{5} << 20, 2));
  WriteFile(sources / "small.txt", "small");
  const std::vector<std::string> files = {sources / "big.bin", sources / "small.txt"};
  WatchingSink sink(spool.path());
  ASSERT_EQ(writer_test::Pack(sink, spool.path(), files).entries.size(), 2U);
  if (testing_support::kOpenFilesKeepTheirNames) {
    // The spool has a temporary name while it is open, and is deleted when
    // it is closed.
    for (const auto& name : sink.seen) {
      EXPECT_TRUE(name.rfind(".~lomre", 0) == 0 && name.size() > 4 &&
                  name.compare(name.size() - 4, 4, ".tmp") == 0)
          << name;
    }
  } else {
    EXPECT_TRUE(sink.seen.empty()) << *sink.seen.begin();
  }
  EXPECT_TRUE(ListFolder(spool.path()).empty());

  // The archive is the one the writer puts into a file.
  ASSERT_EQ(writer_test::PackToFile(sources / "out.zip", files).entries.size(), 2U);
  EXPECT_TRUE(ReadFile(sources / "out.zip") == sink.bytes);
}

TEST(ParallelDeflate, SpoolFolderThatCannotHoldTheDataFailsThePack) {
  TempDir sources;
  // Bytes of half the alphabet: deflated (stored data are never spooled),
  // and still more than the spool keeps in memory.
  std::string big = RandomBytes(std::size_t{3} << 20, 2);
  for (char& c : big) {
    c = static_cast<char>(c & 0x7F);
  }
  WriteFile(sources / "big.bin", big);
  WatchingSink sink(sources.path());
  EXPECT_THROW(writer_test::Pack(sink, sources / "no-such-folder", {sources / "big.bin"}),
               archive::ESpoolFailed);
}

}  // namespace
