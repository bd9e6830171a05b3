// Both inflaters of the reader (ISA-L's where the build has it, zlib's
// always) give the same verdict on the same entry data: the same output for
// a valid stream, the same refusal of an invalid one, and the size and
// CRC-32 checks on top of either; and so does each when the output is
// checksummed and written on a second thread, failures of the sink and of
// the input included. The other reader tests run with each inflater through
// LOMRE_INFLATE (tests/CMakeLists.txt).

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive_error.h"
#include "archive/block_deflate.h"
#include "archive/entry_decoder.h"
#include "archive/raw_inflate.h"
#include "archive/zip_format.h"
#include "platform/file_handle.h"
#include "test_support.h"
#include "zlib_reference.h"

namespace {

using archive::BlockDeflater;
using archive::DecodeResult;
using archive::Inflater;
using testing_support::RandomBytes;
using testing_support::TempDir;
using testing_support::WriteFile;
using zlib_reference::Crc32;
using zlib_reference::RawDeflate;

std::vector<Inflater> BuiltInflaters() {
  std::vector<Inflater> kinds{Inflater::Zlib};
  if (archive::IsalBuiltIn()) {
    kinds.push_back(Inflater::Isal);
  }
  return kinds;
}

const char* Name(Inflater kind) { return kind == Inflater::Isal ? "ISA-L" : "zlib"; }

std::string Text(std::size_t size) {
  std::string text;
  std::uint32_t state = 11;
  while (text.size() < size) {
    state = state * 1103515245U + 12345U;
    text += "entry " + std::to_string((state >> 8) % 7000) + " of the ledger, account " +
            std::to_string((state >> 19) % 90) + "\n";
  }
  text.resize(size);
  return text;
}

// What decoding an entry comes to: a result, or nothing when the inflater
// refused the data (EZCompressionError).
struct Decoded {
  std::optional<DecodeResult> result;
  std::string output;
};

// Whether the output is checksummed and written on the decoding thread or
// on a second one.
enum class Threads { One, Two };

const char* Name(Threads threads) { return threads == Threads::Two ? "two threads" : "one thread"; }

Decoded Decode(Inflater kind, const std::string& compressed, std::uint64_t size, std::uint32_t crc,
               Threads threads = Threads::One,
               std::uint16_t method = archive::zip::kMethodDeflated) {
  archive::TZipHeaderInfo entry;
  entry.method = method;
  entry.compressedSize = compressed.size();
  entry.uncompressedSize = size;
  entry.crc32 = crc;
  std::size_t offset = 0;
  const archive::CompressedReader read = [&](unsigned char* buffer, std::size_t n) {
    ASSERT_LE(offset + n, compressed.size());
    std::memcpy(buffer, compressed.data() + offset, n);
    offset += n;
  };
  Decoded decoded;
  const archive::DecodeSink sink = [&](const unsigned char* data, std::size_t n) {
    decoded.output.append(reinterpret_cast<const char*>(data), n);
  };
  try {
    decoded.result = threads == Threads::Two
                         ? archive::DecodeEntryDataOverlapped(entry, read, sink, kind)
                         : archive::DecodeEntryData(entry, read, sink, kind);
  } catch (const archive::EZCompressionError&) {
    decoded.result.reset();
  }
  return decoded;
}

struct StreamCase {
  const char* label;
  std::string compressed;
  std::uint64_t size;
  std::uint32_t crc;
  std::optional<DecodeResult> expected;  // nothing: refused as invalid Deflate
};

std::vector<StreamCase> StreamCases() {
  const std::string text = Text(700 * 1024);  // several output buffers
  const std::string deflated = RawDeflate(text);
  const std::string hello = "hello";
  const std::string dictionary = Text(32 * 1024);
  std::vector<StreamCase> cases = {
      {"empty final block", std::string("\x03\x00", 2), 0, 0, DecodeResult::Passed},
      {"one stored block", std::string("\x01\x05\x00\xfa\xff", 5) + hello, 5, Crc32(hello),
       DecodeResult::Passed},
      {"text over many output buffers", deflated, text.size(), Crc32(text), DecodeResult::Passed},
      {"bytes after the end of the stream", deflated + "trailing", text.size(), Crc32(text),
       DecodeResult::Passed},
      {"stream cut in half", deflated.substr(0, deflated.size() / 2), text.size(), Crc32(text),
       DecodeResult::IncompleteStream},
      {"size claimed larger", deflated, text.size() + 1, Crc32(text), DecodeResult::TooSmall},
      {"size claimed smaller", deflated, text.size() - 1, Crc32(text), DecodeResult::TooLarge},
      {"CRC-32 that does not match", deflated, text.size(), Crc32(text) ^ 1U,
       DecodeResult::CrcMismatch},
      {"reserved block type", std::string("\x07\x00", 2), 0, 0, std::nullopt},
      {"stored length and its complement disagree", std::string("\x01\x05\x00\x00\x00", 5) + hello,
       5, Crc32(hello), std::nullopt},
      {"distance before the start of the output", RawDeflate(text.substr(0, 4096), dictionary),
       4096, Crc32(text.substr(0, 4096)), std::nullopt},
  };
  return cases;
}

TEST(Inflaters, EveryStreamGivesTheSameVerdictWithEachInflater) {
  for (const auto& c : StreamCases()) {
    SCOPED_TRACE(c.label);
    for (const Inflater kind : BuiltInflaters()) {
      SCOPED_TRACE(Name(kind));
      const Decoded decoded = Decode(kind, c.compressed, c.size, c.crc);
      EXPECT_EQ(decoded.result, c.expected);
      const Decoded overlapped = Decode(kind, c.compressed, c.size, c.crc, Threads::Two);
      EXPECT_EQ(overlapped.result, c.expected) << Name(Threads::Two);
      EXPECT_TRUE(overlapped.output == decoded.output) << Name(Threads::Two);
    }
  }
}

// Entries of many output buffers, more than the hand-off to the second
// thread holds at once: each decodes to the same bytes and the same verdict
// on two threads as on one, a damaged one fails the same way.
TEST(Inflaters, LargeEntriesGiveTheSameBytesAndVerdictOnTwoThreads) {
  std::string data;
  for (int i = 0; i < 6; ++i) {
    data += Text(std::size_t{700} * 1024) +
            RandomBytes(std::size_t{300} * 1024, static_cast<std::uint32_t>(i));
  }
  data += Text(12345);
  const std::string deflated = RawDeflate(data);
  std::string damaged = deflated;
  damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x55);
  const std::uint16_t stored = archive::zip::kMethodStored;
  const std::uint16_t deflate = archive::zip::kMethodDeflated;
  struct Case {
    const char* label;
    std::string compressed;
    std::uint16_t method;
    std::uint64_t size;
    std::uint32_t crc;
    std::optional<DecodeResult> expected;  // nothing: refused, or damaged either way
  };
  const Case cases[] = {
      {"deflated", deflated, deflate, data.size(), Crc32(data), DecodeResult::Passed},
      {"stored", data, stored, data.size(), Crc32(data), DecodeResult::Passed},
      {"deflated, CRC-32 that does not match", deflated, deflate, data.size(), Crc32(data) ^ 1U,
       DecodeResult::CrcMismatch},
      {"stored, CRC-32 that does not match", data, stored, data.size(), Crc32(data) ^ 1U,
       DecodeResult::CrcMismatch},
      {"deflated, stream cut", deflated.substr(0, deflated.size() * 2 / 3), deflate, data.size(),
       Crc32(data), DecodeResult::IncompleteStream},
      {"deflated, size claimed larger", deflated, deflate, data.size() + 1, Crc32(data),
       DecodeResult::TooSmall},
      {"deflated, size claimed smaller", deflated, deflate, data.size() / 2, Crc32(data),
       DecodeResult::TooLarge},
      {"stored, size claimed smaller", data, stored, data.size() - 1, Crc32(data),
       DecodeResult::TooLarge},
      {"deflated, a byte flipped halfway", damaged, deflate, data.size(), Crc32(data),
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    for (const Inflater kind : BuiltInflaters()) {
      SCOPED_TRACE(Name(kind));
      const Decoded one = Decode(kind, c.compressed, c.size, c.crc, Threads::One, c.method);
      const Decoded two = Decode(kind, c.compressed, c.size, c.crc, Threads::Two, c.method);
      EXPECT_EQ(two.result, one.result);
      EXPECT_TRUE(two.output == one.output);
      if (c.expected) {
        EXPECT_EQ(two.result, c.expected);
      } else {
        EXPECT_NE(two.result, DecodeResult::Passed);
      }
      if (two.result == DecodeResult::Passed) {
        EXPECT_TRUE(two.output == data);
      }
    }
  }
}

// What a decode raises when the sink fails (a full disk) and, later in the
// entry, the input does too (the archive ends early): the sink's failure,
// which comes first on one thread, comes first on two.
TEST(Inflaters, FailuresOfTheSinkAndTheInputComeOutInOrderOnTwoThreads) {
  const std::string data = Text(std::size_t{6} << 20);
  const std::string deflated = RawDeflate(data);
  archive::TZipHeaderInfo entry;
  entry.method = archive::zip::kMethodDeflated;
  entry.compressedSize = deflated.size();
  entry.uncompressedSize = data.size();
  entry.crc32 = Crc32(data);
  struct Case {
    const char* label;
    std::size_t sinkFailsAfter;  // output bytes the sink takes before it fails
    std::size_t inputEndsAfter;  // compressed bytes there are
    const char* raised;
  };
  const std::size_t never = SIZE_MAX;
  const Case cases[] = {
      {"the sink fails early, the input ends late", 300 * 1024, deflated.size() - 1000,
       "Cant write uncompressed file"},
      {"the sink fails at once, the input ends soon", 0, 64 * 1024, "Cant write uncompressed file"},
      {"the input ends, the sink would fail later", data.size() - 10, deflated.size() / 3,
       "Premature end of file reached"},
      {"the input ends, the sink never fails", never, deflated.size() / 2,
       "Premature end of file reached"},
      {"the sink fails, the input is whole", 2 * 1024 * 1024, deflated.size(),
       "Cant write uncompressed file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    for (const Inflater kind : BuiltInflaters()) {
      SCOPED_TRACE(Name(kind));
      for (const Threads threads : {Threads::One, Threads::Two}) {
        SCOPED_TRACE(Name(threads));
        std::size_t offset = 0;
        const archive::CompressedReader read = [&](unsigned char* buffer, std::size_t n) {
          if (offset + n > c.inputEndsAfter) {
            throw archive::EFatalUnzipError();
          }
          std::memcpy(buffer, deflated.data() + offset, n);
          offset += n;
        };
        std::size_t taken = 0;
        const archive::DecodeSink sink = [&](const unsigned char*, std::size_t n) {
          if (taken + n > c.sinkFailsAfter) {
            throw archive::ECantWriteUCF();
          }
          taken += n;
        };
        std::string raised;
        try {
          if (threads == Threads::Two) {
            archive::DecodeEntryDataOverlapped(entry, read, sink, kind);
          } else {
            archive::DecodeEntryData(entry, read, sink, kind);
          }
        } catch (const archive::EArchiveError& error) {
          raised = error.what();
        }
        EXPECT_EQ(raised, c.raised);
      }
    }
  }
}

// The writer's blocks, stored ones among them, make one stream that each
// inflater reads back as it was.
TEST(Inflaters, WritersBlocksStoredAndDeflatedReadBackWithEachInflater) {
  TempDir dir;
  std::string data;
  for (int i = 0; i < 4; ++i) {
    data += Text(BlockDeflater::kBlockSize) +
            RandomBytes(BlockDeflater::kBlockSize, static_cast<std::uint32_t>(i));
  }
  data += Text(999);
  WriteFile(dir / "mixed", data);
  std::string compressed;
  BlockDeflater deflater(6, 2, [&](const BlockDeflater::Block& block) {
    const std::vector<unsigned char> stream = block.StreamBytes();
    compressed.append(reinterpret_cast<const char*>(stream.data()), stream.size());
  });
  platform::File source(dir / "mixed", platform::File::Mode::Read);
  deflater.AddSource(source, 0);
  deflater.Finish();
  for (const Inflater kind : BuiltInflaters()) {
    SCOPED_TRACE(Name(kind));
    const Decoded decoded = Decode(kind, compressed, data.size(), Crc32(data));
    EXPECT_EQ(decoded.result, DecodeResult::Passed);
    EXPECT_TRUE(decoded.output == data);
  }
}

std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return bytes;
}

// One dynamic block each, made bit by bit: ISA-L inflates Huffman codes that
// leave codes unused, zlib refuses them ("invalid literal/lengths set",
// "invalid distances set"). Neither is ever written by a Deflate encoder.
// Whatever an inflater makes of such a stream, the entry passes only when
// that output has the size and CRC-32 its header records.
TEST(Inflaters, IncompleteHuffmanCodesPassOnlyWithTheRecordedSizeAndCrc) {
  // The code lengths of the 257 literal/length symbols are mostly zero.
  const std::string zeros(97, '0');
  const std::string moreZeros(156, '0');
  struct Case {
    const char* label;
    std::string stream;
    std::string isalOutput;
  };
  const Case cases[] = {
      {"literal/length code of two 2-bit codes",
       FromHex("05e00190244992244902" + zeros + "1" + moreZeros + "1022"), "a"},
      {"distance code of two 2-bit codes",
       FromHex("0de10190244992244902" + zeros + "2" + moreZeros + "10119900"), "aaaa"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string other(c.isalOutput.size(), 'b');
    EXPECT_EQ(Decode(Inflater::Zlib, c.stream, c.isalOutput.size(), Crc32(c.isalOutput)).result,
              std::nullopt);
    if (!archive::IsalBuiltIn()) {
      continue;
    }
    EXPECT_EQ(Decode(Inflater::Isal, c.stream, other.size(), Crc32(other)).result,
              DecodeResult::CrcMismatch);
    EXPECT_EQ(Decode(Inflater::Isal, c.stream, c.isalOutput.size() + 1, Crc32(c.isalOutput)).result,
              DecodeResult::TooSmall);
    EXPECT_EQ(Decode(Inflater::Isal, c.stream, c.isalOutput.size() - 1, Crc32(c.isalOutput)).result,
              DecodeResult::TooLarge);
    const Decoded recorded =
        Decode(Inflater::Isal, c.stream, c.isalOutput.size(), Crc32(c.isalOutput));
    EXPECT_EQ(recorded.result, DecodeResult::Passed);
    EXPECT_EQ(recorded.output, c.isalOutput);
  }
}

}  // namespace
