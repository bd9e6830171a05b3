// A cheap verdict on whether Deflate would gain anything on a block.
#include "archive/compressibility.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "archive/zlib_deflate.h"

namespace archive {

namespace {

// Below this many bits of order-0 entropy per byte, Huffman coding alone
// saves more than about 1%: always deflate.
constexpr double kNoiseEntropyBits = 7.9;
// The probe covers this much of the block after a dictionary: a repeat up
// to 32 KiB back reaches into the dictionary from the block's first byte.
// Without one (the first block of a source) it covers Deflate's window
// more, so a repeat up to 32 KiB apart shows within the block itself. Its
// cost grows with its length.
constexpr std::size_t kProbeSize = std::size_t{4} * 1024;
constexpr std::size_t kWindow = std::size_t{32} * 1024;
// The probe must save at least 1 byte in 100 for the block to be deflated.
constexpr std::size_t kPercentKept = 99;

// The histogram counts the first kSampleRun bytes of every kSampleStride:
// an eighth of the bytes, spread over the whole block so that a block of
// text and noise side by side is still seen as such. 16 KiB of noise give
// close to 7.99 bits a byte, far from the bound.
constexpr std::size_t kSampleRun = 128;
constexpr std::size_t kSampleStride = 1024;

// Before the probe, a cheap look for repeats: every 4 bytes of the probe's
// sample go into a small table, and the 4 bytes at every fifth position
// from the dictionary's start to the sample's end are looked up in it. A
// repeat of 8 bytes or more covers a looked-up position, and a step of 5
// does not fall in step with records of a power-of-two length. Noise meets
// a 4-byte repeat by chance in a window of this size only rarely: with
// fewer than kRepeatHits found, the probe, which could gain nothing without
// repeats, is not run (it costs some ten times as much).
constexpr std::size_t kGram = 4;
constexpr std::size_t kLookStep = 5;
constexpr std::size_t kRepeatHits = 4;
constexpr unsigned kTableBits = 12;

std::uint32_t Gram(const unsigned char* at) {
  std::uint32_t value = 0;
  std::memcpy(&value, at, kGram);
  return value;
}

std::uint32_t Slot(std::uint32_t gram) { return (gram * 2654435761U) >> (32 - kTableBits); }

// Whether the `sample` bytes after the `dictionary` bytes at `start` repeat
// 4 bytes or more of what comes before them, at least kRepeatHits times.
// Which repeats are counted depends only on the bytes.
bool MayRepeat(const unsigned char* start, std::size_t dictionary, std::size_t sample) {
  const std::size_t region = dictionary + sample;
  if (sample < kGram || region > 0xFFFF) {
    return true;
  }
  // Each slot holds the last 4 bytes of the sample with that hash, and 1 +
  // their position (0: none), so a look-up reads no data.
  std::array<std::uint32_t, std::size_t{1} << kTableBits> grams{};
  std::array<std::uint16_t, std::size_t{1} << kTableBits> last{};
  for (std::size_t p = dictionary; p + kGram <= region; ++p) {
    const std::uint32_t gram = Gram(start + p);
    const std::uint32_t slot = Slot(gram);
    grams[slot] = gram;
    last[slot] = static_cast<std::uint16_t>(p + 1);
  }
  std::size_t hits = 0;
  for (std::size_t q = 0; q + kGram <= region; q += kLookStep) {
    const std::uint32_t gram = Gram(start + q);
    const std::uint32_t slot = Slot(gram);
    if (grams[slot] == gram && last[slot] > q + 1 && ++hits >= kRepeatHits) {
      return true;
    }
  }
  return false;
}

double EntropyBitsPerByte(const unsigned char* data, std::size_t size) {
  // Four tables side by side keep successive increments independent.
  std::array<std::array<std::uint32_t, 256>, 4> counts{};
  std::size_t counted = 0;
  for (std::size_t run = 0; run < size; run += kSampleStride) {
    const std::size_t end = std::min(size, run + kSampleRun);
    std::size_t i = run;
    for (; i + 4 <= end; i += 4) {
      ++counts[0][data[i]];
      ++counts[1][data[i + 1]];
      ++counts[2][data[i + 2]];
      ++counts[3][data[i + 3]];
    }
    for (; i < end; ++i) {
      ++counts[0][data[i]];
    }
    counted += end - run;
  }
  double bits = 0;
  const auto total = static_cast<double>(counted);
  for (std::size_t b = 0; b < 256; ++b) {
    const std::uint32_t count = counts[0][b] + counts[1][b] + counts[2][b] + counts[3][b];
    if (count > 0) {
      const double p = count / total;
      bits -= p * std::log2(p);
    }
  }
  return bits;
}

}  // namespace

bool WorthDeflating(const unsigned char* data, std::size_t size, std::size_t dictionarySize,
                    ZlibDeflater& probe) {
  if (size == 0 || EntropyBitsPerByte(data, size) < kNoiseEntropyBits) {
    return true;
  }
  const std::size_t dictionary = std::min(dictionarySize, kWindow);
  const std::size_t sample = std::min(size, kProbeSize + (kWindow - dictionary));
  if (!MayRepeat(data - dictionary, dictionary, sample)) {
    return false;
  }
  std::size_t compressed = 0;
  probe.Restart(data - dictionary, dictionary);
  probe.Compress(data, sample, ZlibDeflater::Flush::Finish,
                 [&compressed](const unsigned char*, std::size_t count) { compressed += count; });
  return compressed * 100 < sample * kPercentKept;
}

}  // namespace archive
