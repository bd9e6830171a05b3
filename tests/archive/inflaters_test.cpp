// Both inflaters of the reader (ISA-L's where the build has it, zlib's
// always) give the same verdict on the same entry data: the same output for
// a valid stream, the same refusal of an invalid one, and the size and
// CRC-32 checks on top of either. The other reader tests run with each
// inflater through LOMRE_INFLATE (tests/CMakeLists.txt).

#include <gtest/gtest.h>
#include <zlib.h>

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

Decoded Decode(Inflater kind, const std::string& compressed, std::uint64_t size,
               std::uint32_t crc) {
  archive::TZipHeaderInfo entry;
  entry.method = archive::zip::kMethodDeflated;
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
  try {
    decoded.result = archive::DecodeEntryData(
        entry, read,
        [&](const unsigned char* data, std::size_t n) {
          decoded.output.append(reinterpret_cast<const char*>(data), n);
        },
        kind);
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
    compressed.append(reinterpret_cast<const char*>(block.out.data()), block.out.size());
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
